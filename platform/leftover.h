// The one file a program is writing and must not leave behind if a signal
// ends it: its name is kept ready for an unlink from a signal handler. Used
// by the safe write of dump files where the file system offers no unnamed
// temporary file; the terminal's ending-signal handler removes it, and a
// program without a terminal has remove_leftover_on_signals() do it.
#pragma once

#include <csignal>

namespace platform {

namespace leftover {

// Keeps path (a copy; longer names than PATH_MAX are not kept) as the file
// to remove on an ending signal, in place of any kept before.
void remember(const char* path);
// Nothing to remove any more.
void forget();
// Removes the kept file, if any, and forgets it. Async-signal-safe: for
// signal handlers.
void remove_now();

// Holds SIGINT, SIGTERM, SIGHUP and SIGQUIT back while it lives, so that a
// file's creation and remember(), or forget() and its removal, happen as one.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_;
};

}  // namespace leftover

// For a program without a terminal (the commands): from now on SIGINT,
// SIGTERM, SIGHUP and SIGQUIT remove the kept file and then end the program as the
// signal does by default, so that its exit status tells the signal. A
// signal that is ignored when this is called stays ignored. Call it once,
// early in main.
void remove_leftover_on_signals();

}  // namespace platform
