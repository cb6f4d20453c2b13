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

// The set text names in bank; on a bad text, the usage fault of what is
// wrong ("'40-3' runs backward", "'100' is not a program from 0 to 99",
// "an empty item").
Result<ProgramSet> parse_program_set(std::string_view text, const Bank& bank);
