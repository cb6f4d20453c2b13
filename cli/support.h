// What the commands share: strict numbers, the usage errors of getopt_long
// in the program's own words, file names fit to show, and a dump file read
// and checked with its error line.
#pragma once

#include <getopt.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "timbrale/bank.h"

namespace cli {

// text as a decimal number from low to high: digits only, nothing after them.
std::optional<int> parse_number(const char* text, int low, int high);

// The number given to an option, or a usage error saying what is wrong with it.
std::optional<int> option_number(const char* option, const char* text, int low, int high);

// A row of a command's table of options that carry a number from low to
// high: the code getopt_long returns for it, its name ("--model"), and
// where the command's settings keep the number.
template <class Settings>
struct NumberOption {
  int code;
  const char* name;
  int low;
  int high;
  void (*store)(Settings& settings, int value);
};

enum class Taken {
  NotInTable,  // c is no option of the table
  Stored,
  Refused,  // not a number in the option's range: the usage error is printed
};

// Option c with its text, when the table has it, into settings.
template <class Settings, std::size_t N>
Taken take_number(int c, const char* text, const NumberOption<Settings> (&table)[N], Settings& settings) {
  for (const NumberOption<Settings>& number : table) {
    if (c != number.code) continue;
    const std::optional<int> value = option_number(number.name, text, number.low, number.high);
    if (!value) return Taken::Refused;
    number.store(settings, *value);
    return Taken::Stored;
  }
  return Taken::NotInTable;
}

// A word as a shell reads it back: as it is when that is safe, else quoted.
std::string shell_word(const std::string& word);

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

// The options of a command without options of its own: --help (and -h),
// or a usage error for any other. Returns the status to end with at once,
// or nothing when the command goes on with its operands at argv[optind].
std::optional<int> help_only_options(int argc, char* argv[]);

// The whole command line of a command without options of its own: --help
// (and -h), then exactly `count` operands from argv[optind]. Returns the
// status to end with at once (after the help or a usage error), or nothing
// when the command goes on.
std::optional<int> plain_command_line(int argc, char* argv[], int count, const char* operands);

}  // namespace cli
