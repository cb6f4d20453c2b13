// copy's SPECs: AT=[FILE:]N[-M], program N (or N to M) of FILE (of IN
// without FILE:) into the programs from AT on; a FILE holding a colon is
// split at its last one.
#pragma once

#include <string>
#include <vector>

#include "timbrale/fault.h"

namespace cli {

struct Spec {
  const char* text;  // as given
  int at;
  std::string file;  // empty: IN
  int first;
  int last;

  int end() const { return at + last - first; }  // the last program it fills
};

// One SPEC, or the usage fault of why it is not one.
Result<Spec> parse_spec(const char* text);

// The SPECs, or the fault of the first that is bad or fills a program that
// an earlier one fills too.
Result<std::vector<Spec>> read_specs(const std::vector<const char*>& given);

}  // namespace cli
