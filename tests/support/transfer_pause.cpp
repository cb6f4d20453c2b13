// The transfer commands' test seams, set from the environment: linked into
// the test build timbrale_transfertest only, never into the shipped program.
//   TIMBRALE_TEST_PAUSE=FILE         at the step TIMBRALE_TEST_PAUSE_AT the
//                                    step's name is written to FILE, and the
//                                    command waits there until a stop is
//                                    asked for (half a minute at most):
//                                    start, middle, end of the transfer; or
//                                    write, where receive's file is being
//                                    written with the signals held, for half
//                                    a second
//   TIMBRALE_TEST_SMALL_LIMITS=1     inside a message, 300 ms of silence and
//                                    1.5 seconds in all; a stalled send tries
//                                    to end its message once more for 300 ms
//   TIMBRALE_TEST_LONG_LATE_END=1    ... for a minute, so that the test can
//                                    drain the port meanwhile at its ease
//   TIMBRALE_TEST_NAMED_TEMPORARY=1  the named temporary file even where an
//                                    unnamed one is offered
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "midi/testhooks.h"
#include "timbrale/savehooks.h"

namespace {

const char* pause_file = nullptr;
std::string pause_at;

void announce(const char* step) {
  const int fd = open(pause_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!write(fd, step, std::strlen(step));
  close(fd);
}

const char* name_of(midi::TransferStep step) {
  switch (step) {
    case midi::TransferStep::Start:
      return "start";
    case midi::TransferStep::Middle:
      return "middle";
    case midi::TransferStep::End:
      return "end";
  }
  return "";
}

void pause_transfer(midi::TransferStep step, int stop_fd) {
  if (pause_at != name_of(step)) return;
  announce(name_of(step));
  pollfd stop{stop_fd, POLLIN, 0};
  while (poll(&stop, 1, 30000) < 0) {
  }
}

void pause_write(SaveStep step, const char*) {
  if (step != SaveStep::BeforeSync) return;
  announce("write");
  timespec rest{0, 500000000};
  while (nanosleep(&rest, &rest) != 0) {
  }
}

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

struct FromEnvironment {
  FromEnvironment() {
    save_hooks().named_temporary_only = set("TIMBRALE_TEST_NAMED_TEMPORARY");
    if (set("TIMBRALE_TEST_SMALL_LIMITS")) {
      midi::transfer_hooks().silence = std::chrono::milliseconds(300);
      midi::transfer_hooks().message = std::chrono::milliseconds(1500);
      midi::transfer_hooks().late_end = std::chrono::milliseconds(300);
    }
    if (set("TIMBRALE_TEST_LONG_LATE_END")) midi::transfer_hooks().late_end = std::chrono::minutes(1);
    pause_file = std::getenv("TIMBRALE_TEST_PAUSE");
    const char* at = std::getenv("TIMBRALE_TEST_PAUSE_AT");
    pause_at = at == nullptr ? "" : at;
    if (pause_file == nullptr || *pause_file == '\0') return;
    if (pause_at == "write") {
      save_hooks().at = pause_write;
    } else {
      midi::transfer_hooks().at = pause_transfer;
    }
  }
};

const FromEnvironment from_environment;

}  // namespace
