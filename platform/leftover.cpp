#include "platform/leftover.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace platform {

namespace {

// A handler may run between any two statements here: it only looks at the
// name while `kept` says it is whole.
char kept_path[PATH_MAX];
volatile std::sig_atomic_t kept = 0;

constexpr int kHeldSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_removing_signal(int signal_number) {
  leftover::remove_now();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);  // delivered as soon as the handler returns and unblocks it
}

}  // namespace

namespace leftover {

void remember(const char* path) {
  kept = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t length = std::strlen(path);
  if (length >= sizeof kept_path) return;
  std::memcpy(kept_path, path, length + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  kept = 1;
}

void forget() {
  kept = 0;
}

void remove_now() {
  if (kept == 0) return;
  kept = 0;
  const int saved_errno = errno;
  unlink(kept_path);
  errno = saved_errno;
}

SignalsHeld::SignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int s : kHeldSignals) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &before_);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &before_, nullptr);
}

}  // namespace leftover

void remove_leftover_on_signals() {
  struct sigaction removing {};
  removing.sa_handler = on_removing_signal;
  sigemptyset(&removing.sa_mask);
  for (const int s : kRemovingSignals) sigaddset(&removing.sa_mask, s);
  for (const int s : kRemovingSignals) {
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &removing, nullptr);
  }
}

}  // namespace platform
