#include "midi/stop.h"

#include <fcntl.h>
#include <sys/resource.h>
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
// ignored (in the background) keeps it so. The other ending signals wait
// while the handler runs.
bool catch_signal(int number, struct sigaction& previous) {
  if (sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return false;
  struct sigaction action {};
  action.sa_handler = ask_stop;
  sigemptyset(&action.sa_mask);
  for (const int s : StopOnInterrupt::kSignals) sigaddset(&action.sa_mask, s);
  return sigaction(number, &action, nullptr) == 0;
}

// The ending signals held back while it lives.
class Held {
 public:
  Held() {
    sigset_t held;
    sigemptyset(&held);
    for (const int s : StopOnInterrupt::kSignals) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~Held() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

StopOnInterrupt::StopOnInterrupt() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  read_end_ = ends[0];
  write_end_ = ends[1];
  const Held held;
  stop_signal = 0;
  stop_pipe = write_end_;
  for (int i = 0; i < kCount; ++i) caught_[i] = catch_signal(kSignals[i], previous_[i]);
}

StopOnInterrupt::~StopOnInterrupt() {
  if (read_end_ < 0) return;
  {
    const Held held;
    for (int i = 0; i < kCount; ++i)
      if (caught_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
    stop_pipe = -1;
  }
  close(read_end_);
  close(write_end_);
}

int StopOnInterrupt::signal() const {
  return stop_signal;
}

void StopOnInterrupt::clear() {
  if (read_end_ < 0) return;
  const Held held;  // no stop is asked for between the drain and the reset
  char drained[64];
  while (read(read_end_, drained, sizeof drained) > 0) {
  }
  stop_signal = 0;
}

void end_as_signalled(int signal) {
  if (signal == 0) return;
  if (signal == SIGQUIT) {
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
      core.rlim_cur = 0;
      setrlimit(RLIMIT_CORE, &core);
    }
  }
  raise(signal);
}

}  // namespace midi
