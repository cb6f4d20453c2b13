/*
 * Reports a failed check on standard error, then runs the one registered cleanup itself before
 * aborting, since abort() skips atexit handlers.
 */
#include "fuzz/check.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

namespace {

void (*failure_cleanup)() = nullptr;

}  // namespace

void on_failure(void (*cleanup)()) {
  failure_cleanup = cleanup;
}

void fail(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, condition, detail.c_str());
  if (failure_cleanup != nullptr) failure_cleanup();
  std::abort();
}

}  // namespace fuzz
