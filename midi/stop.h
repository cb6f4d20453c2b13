// Ctrl+C during a transfer: while a StopOnInterrupt lives, SIGINT and
// SIGTERM do not end the program but make its descriptor readable, so that
// a wait on the port returns at once and the transfer ends cleanly.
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

 private:
  int read_end_ = -1;
  int write_end_ = -1;
  struct sigaction previous_int_ {};
  struct sigaction previous_term_ {};
};

}  // namespace midi
