// Ctrl+C as a stop: caught while a StopOnInterrupt lives, the handlers
// that were there before given back afterwards.
#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

#include "midi/stop.h"

namespace {

volatile sig_atomic_t own_handler_ran = 0;
extern "C" void own_handler(int) {
  own_handler_ran = 1;
}

bool readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return poll(&ready, 1, 0) == 1;
}

// Sets a handler for SIGINT and SIGTERM while it lives.
struct Handlers {
  explicit Handlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &int_before);
    sigaction(SIGTERM, &action, &term_before);
  }
  ~Handlers() {
    sigaction(SIGINT, &int_before, nullptr);
    sigaction(SIGTERM, &term_before, nullptr);
  }
  struct sigaction int_before {};
  struct sigaction term_before {};
};

TEST(Stop, ASignalMakesTheDescriptorReadableAndIsNoted) {
  const Handlers own(own_handler);
  for (const int number : {SIGINT, SIGTERM}) {
    own_handler_ran = 0;
    {
      const midi::StopOnInterrupt stop;
      ASSERT_GE(stop.fd(), 0);
      EXPECT_FALSE(readable(stop.fd()));
      EXPECT_EQ(stop.signal(), 0);
      raise(number);
      EXPECT_TRUE(readable(stop.fd()));
      EXPECT_EQ(stop.signal(), number);
      EXPECT_EQ(own_handler_ran, 0);
    }
    raise(number);  // the program's own handler is back
    EXPECT_EQ(own_handler_ran, 1);
  }
}

TEST(Stop, AnIgnoredSignalStaysIgnored) {
  const Handlers ignored(SIG_IGN);
  const midi::StopOnInterrupt stop;
  raise(SIGINT);
  EXPECT_FALSE(readable(stop.fd()));
  EXPECT_EQ(stop.signal(), 0);
}

}  // namespace
