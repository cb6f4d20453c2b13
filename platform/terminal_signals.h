// The signals of the terminal backend: ending signals give the terminal back
// and end the program with their own status; a new window size and a
// continue after a stop wake the key wait through a pipe.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>
#include <string_view>

namespace platform::terminal_signals {

// The bytes the wake pipe carries.
constexpr char kResized = 'W';
constexpr char kContinued = 'C';

// How long an ending signal waits at most for the terminal to take the
// restore bytes before it ends the program without them.
constexpr int kRestoreGiveUpMs = 500;

// Takes the modes to give back and opens the wake pipe; remembers the
// handlers in place, so that put_back() can restore them. Returns false
// with the reason in why.
bool prepare(const termios& saved, std::string& why);
// The bytes a signal handler writes to give the terminal back (normal
// colours, the cursor shown, out of the alternate screen).
void set_restore_bytes(std::string_view bytes);
// Installs the handlers; from now on an ending signal restores the terminal.
// With leave_stops, SIGINT, SIGTERM, SIGHUP and SIGQUIT keep the handlers
// they have: the caller answers them and gives the terminal back itself.
void install(bool leave_stops = false);
// The terminal is in use (between install() and put_back()).
bool active();
// Puts the remembered handlers back and closes the wake pipe.
void put_back();

// The end of the wake pipe the key wait watches (-1 when closed).
int wake_fd();
// The ending signals, for blocking them while the terminal is given back.
sigset_t ending_set();

}  // namespace platform::terminal_signals
