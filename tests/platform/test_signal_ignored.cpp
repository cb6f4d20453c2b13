// A signal ignored while the guard lives: raised meanwhile it is lost, and
// the handler set before it is in place again once the guard goes.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/signal_ignored.h"

namespace {

volatile sig_atomic_t caught = 0;
extern "C" void count_signal(int) {
  caught = caught + 1;
}

void (*handler_of(int number))(int) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return now.sa_handler;
}

TEST(SignalIgnored, IgnoresTheSignalWhileItLivesAndGivesTheHandlerBack) {
  for (const int number : {SIGPIPE, SIGXFSZ}) {
    void (*const before)(int) = std::signal(number, count_signal);
    caught = 0;
    {
      const platform::SignalIgnored ignored(number);
      EXPECT_EQ(handler_of(number), SIG_IGN) << number;
      raise(number);
      EXPECT_EQ(caught, 0) << number;
    }
    EXPECT_EQ(handler_of(number), count_signal) << number;
    raise(number);
    EXPECT_EQ(caught, 1) << number;
    std::signal(number, before);
  }
}

}  // namespace
