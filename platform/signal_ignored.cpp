/*
 * Sets the signal's action to SIG_IGN on construction; the destructor puts the old one back only
 * if that succeeded.
 */
#include "platform/signal_ignored.h"

namespace platform {

SignalIgnored::SignalIgnored(int number) : number_(number) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  changed_ = sigaction(number_, &ignore, &previous_) == 0;
}

SignalIgnored::~SignalIgnored() {
  if (changed_) sigaction(number_, &previous_, nullptr);
}

}  // namespace platform
