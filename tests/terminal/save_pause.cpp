// The save's test seams, set from the environment: linked into the test
// build timbrale_savetest only, never into the shipped program.
//   TIMBRALE_TEST_NAMED_TEMPORARY=1  the named temporary file even where an
//                                    unnamed one is offered
//   TIMBRALE_TEST_PAUSE=FILE         at the step TIMBRALE_TEST_PAUSE_AT
//                                    (sync: before the image is synced;
//                                    named: once it has its name) the file
//                                    being written ("(unnamed)" for an unnamed
//                                    one) is written to FILE, and the save
//                                    waits there for a minute
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "timbrale/savehooks.h"

namespace {

const char* pause_file = nullptr;
SaveStep pause_step = SaveStep::BeforeSync;

void announce(const char* temporary) {
  const std::string text = *temporary == '\0' ? std::string("(unnamed)") : std::string(temporary);
  const int fd = open(pause_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!write(fd, text.data(), text.size());
  close(fd);
}

void pause_at(SaveStep step, const char* temporary) {
  if (step != pause_step) return;
  announce(temporary);
  timespec rest{60, 0};
  while (nanosleep(&rest, &rest) != 0) {
  }
}

struct FromEnvironment {
  FromEnvironment() {
    const char* named = std::getenv("TIMBRALE_TEST_NAMED_TEMPORARY");
    save_hooks().named_temporary_only = named != nullptr && std::strcmp(named, "1") == 0;
    pause_file = std::getenv("TIMBRALE_TEST_PAUSE");
    const char* at = std::getenv("TIMBRALE_TEST_PAUSE_AT");
    pause_step = at != nullptr && std::strcmp(at, "named") == 0 ? SaveStep::Named : SaveStep::BeforeSync;
    if (pause_file != nullptr && *pause_file != '\0') save_hooks().at = pause_at;
  }
};

const FromEnvironment from_environment;

}  // namespace
