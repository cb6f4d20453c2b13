// What the commands share: strict numbers, the usage errors of getopt_long
// in the program's own words, file names fit to show, and a dump file read
// and checked with its error line.
#pragma once

#include <getopt.h>

#include <cstdint>
#include <optional>
#include <string>

#include "timbrale/bank.h"
#include "timbrale/state.h"

namespace cli {

// text as a decimal number from low to high: digits only, nothing after them.
std::optional<int> parse_number(const char* text, int low, int high);

// The number given to an option, or a usage error saying what is wrong with it.
std::optional<int> option_number(const char* option, const char* text, int low, int high);

// The usage error for what getopt_long returned as '?' or ':' (an optstring
// that begins with ':' and opterr 0): the option that is unknown, ambiguous
// or lacks its value. Returns kTrouble.
int option_error(int result, char* argv[], const option* options);

// The file name as it may be shown: control characters and bytes that are
// not text in the locale become '?'.
std::string shown_name(const std::string& name);

// A program's name (bytes 0 to 9) as shown: in the locale, control bytes as
// blanks, trailing blanks dropped.
std::string shown_program_name(const std::int8_t* program);

// A dump file as read: its bytes and its programs.
struct Dump {
  std::uint8_t image[kBufferBytes];
  Bank bank;
};

// Reads and checks the dump file at path as the load screen does; "-" is
// standard input (see streams.h). On a failure prints "timbrale: PATH: "
// and the load screen's text, and returns false.
bool read_checked(const char* path, Dump& dump);

// After the options: the usage error when argv[optind] on are not exactly
// `count` operands (named in `operands`, as "IN and OUT"). Returns nothing
// when they are.
std::optional<int> operands_error(int argc, char* argv[], int count, const char* operands);

// The whole command line of a command without options of its own: --help
// (and -h), then exactly `count` operands from argv[optind]. Returns the
// status to end with at once (after the help or a usage error), or nothing
// when the command goes on.
std::optional<int> plain_command_line(int argc, char* argv[], int count, const char* operands);

}  // namespace cli
