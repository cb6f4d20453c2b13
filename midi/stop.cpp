#include "midi/stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace midi {

namespace {

// The pipe the handler writes to; a signal handler can reach nothing else.
volatile sig_atomic_t stop_pipe = -1;

extern "C" void ask_stop(int) {
  const int saved = errno;
  const char byte = 1;
  if (stop_pipe >= 0) {
    const ssize_t written = write(stop_pipe, &byte, 1);  // a full pipe has been asked already
    static_cast<void>(written);
  }
  errno = saved;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_end_ = ends[0];
  write_end_ = ends[1];
  stop_pipe = write_end_;
  struct sigaction action {};
  action.sa_handler = ask_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &previous_int_);
  sigaction(SIGTERM, &action, &previous_term_);
}

StopOnInterrupt::~StopOnInterrupt() {
  if (read_end_ < 0) return;
  sigaction(SIGINT, &previous_int_, nullptr);
  sigaction(SIGTERM, &previous_term_, nullptr);
  stop_pipe = -1;
  close(read_end_);
  close(write_end_);
}

}  // namespace midi
