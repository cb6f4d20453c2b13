// The ending signals during a command that talks to a port: while a
// StopOnInterrupt lives, SIGINT, SIGTERM, SIGHUP and SIGQUIT do not end the
// program but ask for a stop, which makes its descriptor readable, so that
// a wait on the port returns at once and the transfer ends cleanly (the
// port's modes given back, a begun message ended). One guard lives for the
// whole command, so that a stop asked for at any moment is kept until the
// command answers it. Once the guard is gone, end_as_signalled() ends the
// program as the signal would have, so that a shell or a script sees the
// stop for what it is.
#pragma once

#include <csignal>

namespace midi {

class StopOnInterrupt {
 public:
  StopOnInterrupt();
  ~StopOnInterrupt();
  StopOnInterrupt(const StopOnInterrupt&) = delete;
  StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

  // Readable once a stop has been asked for; -1 if no pipe could be made.
  int fd() const { return read_end_; }
  // The first signal that asked for a stop since the start or the last
  // clear(), 0 while none has.
  int signal() const;
  bool asked() const { return signal() != 0; }
  // Forgets the stop asked for, once it has been answered: for a command
  // that stops one transfer and goes on.
  void clear();

  // The signals it catches.
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  static constexpr int kCount = sizeof kSignals / sizeof kSignals[0];

 private:
  int read_end_ = -1;
  int write_end_ = -1;
  struct sigaction previous_[kCount] {};
  bool caught_[kCount] = {};
};

// Raises signal (if not 0) with the handlers that were there before the
// StopOnInterrupt, which by default end the program. A SIGQUIT that was
// answered as a stop leaves no core file: the stop was clean.
void end_as_signalled(int signal);

}  // namespace midi
