// Ctrl+C during a transfer: while a StopOnInterrupt lives, SIGINT and
// SIGTERM do not end the program but make its descriptor readable, so that
// a wait on the port returns at once and the transfer ends cleanly. Once it
// is gone, end_as_signalled() ends the program as the signal would have,
// so that a shell or a script sees the stop for what it is.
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
  // The signal that asked for the stop, 0 while none has.
  int signal() const;

 private:
  int read_end_ = -1;
  int write_end_ = -1;
  struct sigaction previous_int_ {};
  struct sigaction previous_term_ {};
  bool caught_int_ = false;
  bool caught_term_ = false;
};

// Raises signal (if not 0) with the handlers that were there before the
// StopOnInterrupt, which by default end the program.
void end_as_signalled(int signal);

}  // namespace midi
