// One signal ignored for a while: around writes that should fail with an
// error number rather than end the program (SIGPIPE on a pipe without a
// reader, SIGXFSZ past a file-size limit).
#pragma once

#include <csignal>

namespace platform {

// While it lives, signal number is ignored; its disposition before comes
// back when it goes.
class SignalIgnored {
 public:
  explicit SignalIgnored(int number);
  ~SignalIgnored();
  SignalIgnored(const SignalIgnored&) = delete;
  SignalIgnored& operator=(const SignalIgnored&) = delete;

 private:
  int number_;
  struct sigaction previous_ {};
  bool changed_ = false;
};

}  // namespace platform
