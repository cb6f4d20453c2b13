// The prompt's terminal while a command is under way: what is typed is not
// echoed, stays in the terminal's input for the next prompt, and the echo
// comes back afterwards. On a pseudo-terminal in its line mode.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "cli/line_editor.h"
#include "tests/cli/port_pair.h"

namespace {

// What the terminal sends back to the near end up to and with `until`
// (whatever comes within 10 seconds, when it does not come).
std::string echoed_until(int near, const std::string& until) {
  std::string back;
  char bytes[256];
  pollfd ready{.fd = near, .events = POLLIN, .revents = 0};
  while (back.find(until) == std::string::npos && poll(&ready, 1, 10000) > 0) {
    const ssize_t got = read(near, bytes, sizeof bytes);
    if (got <= 0) break;
    back.append(bytes, static_cast<std::size_t>(got));
  }
  return back;
}

std::string line_read(int far) {
  char bytes[256];
  const ssize_t got = read(far, bytes, sizeof bytes);
  return got > 0 ? std::string(bytes, static_cast<std::size_t>(got)) : std::string();
}

bool echoes(int far) {
  termios now{};
  return tcgetattr(far, &now) == 0 && (now.c_lflag & ECHO) != 0;
}

TEST(EchoHeld, ALineTypedMeanwhileIsNotEchoedAndWaitsToBeRead) {
  const cli_testing::PortPair terminal(false);  // in its line mode, echoing
  const int far = terminal.far_end();
  const int near = terminal.near_end();
  ASSERT_TRUE(echoes(far));
  {
    cli::EchoHeld held(far);
    EXPECT_FALSE(echoes(far));
    ASSERT_EQ(write(near, "pick 84 88\n", 11), 11);
    EXPECT_EQ(line_read(far), "pick 84 88\n");  // kept for the next prompt
  }
  EXPECT_TRUE(echoes(far));
  // The terminal takes its input in order: the echo of a line typed now
  // comes after any echo of the one before.
  ASSERT_EQ(write(near, "list\n", 5), 5);
  const std::string back = echoed_until(near, "list");
  EXPECT_NE(back.find("list"), std::string::npos) << back;  // echoed again
  EXPECT_EQ(back.find("pick"), std::string::npos) << back;
}

TEST(EchoHeld, RestoredOnceAndNothingDoneWhereThereIsNoEcho) {
  const cli_testing::PortPair terminal(true);  // raw: no echo to hold
  const int far = terminal.far_end();
  const termios before = terminal.settings();
  {
    cli::EchoHeld held(far);
    held.restore();
    held.restore();
  }
  const termios after = terminal.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);

  const cli_testing::PortPair echoing(false);
  cli::EchoHeld held(echoing.far_end());
  held.restore();
  EXPECT_TRUE(echoes(echoing.far_end()));

  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  { cli::EchoHeld on_a_pipe(pipe_ends[0]); }  // no terminal: nothing to do
  close(pipe_ends[0]);
  close(pipe_ends[1]);
}

}  // namespace
