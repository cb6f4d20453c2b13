#include "midi/stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace midi {

namespace {

// What the handler writes to and notes; a signal handler can reach nothing
// else.
volatile sig_atomic_t stop_pipe = -1;
volatile sig_atomic_t stop_signal = 0;

extern "C" void ask_stop(int signal_number) {
  const int saved = errno;
  if (stop_signal == 0) stop_signal = signal_number;
  const char byte = 1;
  if (stop_pipe >= 0) {
    const ssize_t written = write(stop_pipe, &byte, 1);  // a full pipe has been asked already
    static_cast<void>(written);
  }
  errno = saved;
}

// Catches number unless it is ignored: a program started with SIGINT
// ignored (in the background) keeps it so.
bool catch_signal(int number, struct sigaction& previous) {
  if (sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
  struct sigaction action {};
  action.sa_handler = ask_stop;
  sigemptyset(&action.sa_mask);
  return sigaction(number, &action, nullptr) == 0;
}

}  // namespace

StopOnInterrupt::StopOnInterrupt() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_end_ = ends[0];
  write_end_ = ends[1];
  stop_signal = 0;
  stop_pipe = write_end_;
  caught_int_ = catch_signal(SIGINT, previous_int_);
  caught_term_ = catch_signal(SIGTERM, previous_term_);
}

StopOnInterrupt::~StopOnInterrupt() {
  if (read_end_ < 0) return;
  if (caught_int_) sigaction(SIGINT, &previous_int_, nullptr);
  if (caught_term_) sigaction(SIGTERM, &previous_term_, nullptr);
  stop_pipe = -1;
  close(read_end_);
  close(write_end_);
}

int StopOnInterrupt::signal() const {
  return stop_signal;
}

void end_as_signalled(int signal) {
  if (signal != 0) raise(signal);
}

}  // namespace midi
