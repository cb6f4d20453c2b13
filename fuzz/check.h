// The fuzz targets' checks: a failed one stops the run with a message, so
// that libFuzzer keeps the input.
#pragma once

#include <string>

namespace fuzz {

[[noreturn]] void fail(const char* file, int line, const char* condition, const std::string& detail);

// Runs before a failed check ends the run (at most one; a later call replaces it).
void on_failure(void (*cleanup)());

}  // namespace fuzz

// For the harnesses' own checking loops: no coverage feedback from them,
// which would only slow the fuzzer down and guide it by the checks.
#define FUZZ_ORACLE __attribute__((no_sanitize("coverage")))

// Aborts with a message when condition is false; libFuzzer saves the input.
#define FUZZ_CHECK(condition, detail)                                         \
  do {                                                                        \
    if (!(condition)) ::fuzz::fail(__FILE__, __LINE__, #condition, (detail)); \
  } while (false)
