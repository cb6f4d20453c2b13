// Signal handling of the terminal backend. The handlers make only
// async-signal-safe calls, and never wait for a terminal that has stopped
// reading: the restore bytes go out through a non-blocking descriptor of
// their own, for a bounded time.
#include "platform/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/leftover.h"

namespace platform::terminal_signals {

namespace {

// Signals that end the program: the terminal is restored first.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Signals the key wait hears of through the pipe: a new size, a continue after a stop.
constexpr int kWakeSignals[] = {SIGWINCH, SIGCONT};
// All of them, and the stop signal whose handler ncurses installs.
constexpr int kTouchedSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT,   SIGSEGV, SIGBUS,
                                   SIGFPE,  SIGILL, SIGABRT, SIGWINCH, SIGCONT, SIGTSTP};
constexpr std::size_t kTouched = std::size(kTouchedSignals);

struct RestoreBytes {
  char bytes[512];
  std::size_t length;
};

// What the handlers read. It is complete before they are installed; the
// restore bytes change through two slots, so that a handler always finds a
// whole set.
struct State {
  volatile std::sig_atomic_t active = 0;
  volatile std::sig_atomic_t restoring = 0;
  volatile std::sig_atomic_t giving_back = 0;  // a handler is giving the terminal back
  termios saved{};
  RestoreBytes restore[2]{};
  volatile std::sig_atomic_t restore_slot = 0;
  int wake[2] = {-1, -1};
  // The terminal opened once more, non-blocking, for the handlers alone, so
  // that the descriptor the program shares with its shell keeps its flags.
  int restore_fd = -1;
  std::array<struct sigaction, kTouched> previous{};
};

State state;

long ms_since(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// Writes what the terminal takes within the time given, without ever
// blocking; the rest is dropped.
void write_within(const char* bytes, std::size_t length, int limit_ms) {
  int fd = state.restore_fd;
  int flags = -1;
  if (fd < 0) {
    fd = STDOUT_FILENO;
    flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
    const long left = limit_ms - ms_since(start);
    if (left <= 0) break;
    pollfd writable{fd, POLLOUT, 0};
    poll(&writable, 1, static_cast<int>(left));
  }
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
}

void give_modes_back() {
  tcsetattr(STDIN_FILENO, TCSANOW, &state.saved);
}

// The modes first: they take no time, whereas the bytes may wait for a
// terminal that has stopped reading, and a second signal may end the wait.
void restore_from_signal() {
  if (state.active == 0) return;
  state.active = 0;
  state.giving_back = 1;
  give_modes_back();
  const RestoreBytes& restore = state.restore[state.restore_slot];
  write_within(restore.bytes, restore.length, kRestoreGiveUpMs);
}

[[noreturn]] void end_with(int signal_number) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(signal_number);
  _exit(128 + signal_number);
}

// Gives the terminal back, then ends the program as the signal does by
// default, so that the exit status tells which signal it was. Nothing is
// masked meanwhile: a second ending signal during the restore ends the
// program at once, with its own status, and the modes given back (again,
// should the first have been cut short before it reached them).
void on_ending_signal(int signal_number) {
  leftover::remove_now();  // a save cut short leaves no temporary file
  if (state.restoring == 0) {
    state.restoring = 1;
    restore_from_signal();
  } else if (state.giving_back != 0) {
    give_modes_back();
  }
  end_with(signal_number);
}

void on_wake_signal(int signal_number) {
  const int saved_errno = errno;
  const char byte = signal_number == SIGWINCH ? kResized : kContinued;
  if (state.wake[1] >= 0) {
    // The pipe does not block: when it is full, a byte is there already.
    [[maybe_unused]] const ssize_t n = write(state.wake[1], &byte, 1);
  }
  errno = saved_errno;
}

bool is_crash(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
         signal_number == SIGILL || signal_number == SIGABRT;
}

// The ending signals a caller with a stop guard answers itself.
bool is_stop(int signal_number) {
  return signal_number == SIGINT || signal_number == SIGTERM || signal_number == SIGHUP || signal_number == SIGQUIT;
}

const struct sigaction& previous_handler(int signal_number) {
  std::size_t i = 0;
  while (kTouchedSignals[i] != signal_number) ++i;
  return state.previous[i];
}

void close_descriptor(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

bool prepare(const termios& saved, std::string& why) {
  state.saved = saved;
  state.restoring = 0;
  state.giving_back = 0;
  if (pipe2(state.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    why = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // Where this fails, the handlers make standard output non-blocking while
  // they write.
  state.restore_fd = open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (state.restore_fd >= 0 && isatty(state.restore_fd) == 0) {
    close(state.restore_fd);
    state.restore_fd = -1;
  }
  for (std::size_t i = 0; i < kTouched; ++i) sigaction(kTouchedSignals[i], nullptr, &state.previous[i]);
  return true;
}

void set_restore_bytes(std::string_view bytes) {
  const int slot = 1 - state.restore_slot;
  RestoreBytes& target = state.restore[slot];
  target.length = std::min(bytes.size(), sizeof target.bytes);
  std::memcpy(target.bytes, bytes.data(), target.length);
  state.restore_slot = slot;
}

void install(bool leave_stops) {
  state.active = 1;
  struct sigaction ending {};
  ending.sa_handler = on_ending_signal;
  ending.sa_flags = SA_NODEFER;
  sigemptyset(&ending.sa_mask);
  for (const int s : kEndingSignals) {
    // A hangup or quit the caller chose to ignore stays ignored.
    if (!is_crash(s) && previous_handler(s).sa_handler == SIG_IGN) continue;
    if (leave_stops && is_stop(s)) continue;
    sigaction(s, &ending, nullptr);
  }
  struct sigaction wake {};
  wake.sa_handler = on_wake_signal;
  wake.sa_flags = SA_RESTART;
  sigemptyset(&wake.sa_mask);
  for (const int s : kWakeSignals) sigaction(s, &wake, nullptr);
}

bool active() {
  return state.active != 0;
}

void put_back() {
  state.active = 0;
  for (std::size_t i = 0; i < kTouched; ++i) sigaction(kTouchedSignals[i], &state.previous[i], nullptr);
  close_descriptor(state.wake[0]);
  close_descriptor(state.wake[1]);
  close_descriptor(state.restore_fd);
}

int wake_fd() {
  return state.wake[0];
}

sigset_t ending_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

}  // namespace platform::terminal_signals
