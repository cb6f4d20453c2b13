// Seams for the tests of the transfer commands: a call at the points of a
// transfer where an ending signal is most worth sending, and smaller limits,
// so that the tests need neither timing nor long waits. Nothing sets them
// in the shipped program (see tests/support/transfer_pause.cpp).
#pragma once

#include <chrono>

namespace midi {

enum class TransferStep {
  Start,   // the port is open and set up, nothing has gone over it yet
  Middle,  // half the dump has gone over the port
  End,     // the whole dump has gone over the port; its outcome is not yet told
};

struct TransferHooks {
  // stop_fd is the stop's descriptor, readable once a stop is asked for.
  void (*at)(TransferStep step, int stop_fd) = nullptr;
  // When not zero, in place of the limits inside a message.
  std::chrono::milliseconds silence{0};
  std::chrono::milliseconds message{0};
  // When not zero, in place of kLateEndWait.
  std::chrono::milliseconds late_end{0};
};

TransferHooks& transfer_hooks();

// Calls the hook, if one is set.
void reach(TransferStep step, int stop_fd);

}  // namespace midi
