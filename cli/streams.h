// A dump through the standard streams: `-` as an input is standard input,
// read to its end and then checked as a file is; `-` as OUT is standard
// output, which gets the dump only once it is complete and checked, so that
// an error writes nothing. `./-` names a file. A terminal is refused as
// either (no_terminal): a dump is binary and typed by no one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/support.h"
#include "timbrale/fault.h"

namespace cli {

// Whether path stands for a standard stream: exactly "-".
bool is_standard_stream(const char* path);

// Reads standard input (which no_terminal has found no terminal) to its
// end and checks it as the load screen checks a file; the fault
// "standard input: " and the load screen's text (or why standard input
// cannot be read).
Status read_standard_input(Dump& dump);

// The usage fault when more than one of a command's inputs is "-".
Status one_standard_input(std::initializer_list<const char*> inputs);
Status one_standard_input(std::span<const char* const> inputs);

// The usage fault when a dump stream would be a terminal: one of inputs is
// "-" while standard input is a terminal, or out is "-" while standard
// output is one. Every command that reads or writes dumps checks its files
// with it before it reads any, so that all refuse a terminal alike.
Status no_terminal(std::initializer_list<const char*> inputs, const char* out = nullptr);
Status no_terminal(std::span<const char* const> inputs, const char* out = nullptr);

// A run's summary line: what was done, in words (a name kept whole in
// one), and then, in parentheses, what it repeats (the options given, the
// specs), each kept whole. Where it passes 80 columns, what it repeats
// begins a line of its own, two columns in:
//   generated programs 84 to 99 from model 3 with seed 1471
//     (--model 3 --start 84 --end 99 --seed 1471 --retype 5 --settings low
//      --names numbered)
struct RunSummary {
  std::vector<std::string> done;
  std::vector<std::string> repeated;
};
RunSummary summary_of_run(const std::string& done, const std::vector<std::string>& repeated = {});

// Writes the 14179 bytes of image as out: a new file, never over an existing
// one, and then the summary line on standard output; or, for "-", standard
// output (which no_terminal has found no terminal) once the image has
// passed the load screen's checks, and the summary on standard error.
Status write_output(const char* out, const std::uint8_t* image, const RunSummary& summary);

// Flushes standard output. When it cannot be written (a full disk, a closed
// pipe, a closed descriptor), drops what is still buffered, so that it is
// not said again, and returns the output fault "standard output: cannot be
// written (REASON)".
Status flush_output();

}  // namespace cli
