// A set of a bank's programs as a user names it: numbers and ranges
// ("0-37,50"), or the programs whose names hold a word ("name:Pad", any
// case).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timbrale/bank.h"
#include "timbrale/fault.h"

struct ProgramSet {
  std::vector<int> programs;  // ascending, each once
  bool by_name = false;       // chosen by a word of their names, not by number
};

// Programs first to last, as "12" or "12-20" names them.
struct ProgramRange {
  int first;
  int last;
};
// The range text names, as given (first may lie above last); none unless
// both ends are programs from 0 to 99.
std::optional<ProgramRange> parse_program_range(std::string_view text);
// The range text names, or the usage fault: "'x' is not a program or a
// range of programs from 0 to 99", "'40-3' runs backward".
Result<ProgramRange> program_range(std::string_view text);

// The set text names in bank; on a bad text, the usage fault of what is
// wrong ("'40-3' runs backward", "'100' is not a program from 0 to 99",
// "an empty item").
Result<ProgramSet> parse_program_set(std::string_view text, const Bank& bank);
