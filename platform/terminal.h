// The real terminal as the PC's screen and keyboard, through ncursesw.
#pragma once

#include <memory>
#include <string>

#include "platform/pc.h"

namespace platform {

struct TerminalOptions {
  // A descriptor that becomes readable when the caller is asked to stop (a
  // stop guard's), or -1. With one, the caller answers SIGINT, SIGTERM,
  // SIGHUP and SIGQUIT itself: the terminal leaves their handlers as they
  // are, Ctrl+C is sent as SIGINT instead of read as a key (so that it
  // stops a transfer at once), a key wait throws StopAsked once the
  // descriptor is readable, and a terminal that has gone raises SIGHUP and
  // throws StopAsked instead of ending the program.
  int stop_fd = -1;
};

// Takes over the terminal: the alternate screen, raw keys, the colours, and
// handlers that restore the terminal on SIGTERM, SIGHUP, SIGQUIT and crash
// signals. Returns nullptr, with the reason in why (one line), when standard
// input or output is not a terminal, or the terminal's type is unknown or
// cannot show the PC's screen (no cursor addressing, or neither colours nor
// reverse video); the terminal is then left as it was.
std::unique_ptr<Backend> open_terminal(std::string& why, const TerminalOptions& options = {});

// Gives the terminal back as it was. Safe to call more than once; the
// backend's destructor calls it too.
void restore_terminal();

}  // namespace platform
