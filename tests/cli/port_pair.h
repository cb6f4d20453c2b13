// A pseudo-terminal pair standing for a MIDI port in the tests of the
// commands: the program holds the far end, the test plays the instrument at
// the near end.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/timbrale/dump_fixtures.h"

namespace cli_testing {

using dump_testing::Image;

// A pseudo-terminal pair, in raw mode unless asked otherwise. The test
// keeps the far end open too, so that the pair lives on when the program
// closes it.
class PortPair {
 public:
  explicit PortPair(bool raw_mode = true) {
    near_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(near_, 0);
    EXPECT_EQ(grantpt(near_), 0);
    EXPECT_EQ(unlockpt(near_), 0);
    name_ = ptsname(near_);
    far_ = open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(far_, 0);
    if (!raw_mode) return;
    termios raw{};
    EXPECT_EQ(tcgetattr(far_, &raw), 0);
    cfmakeraw(&raw);
    EXPECT_EQ(tcsetattr(far_, TCSANOW, &raw), 0);
  }
  ~PortPair() {
    close(far_);
    close(near_);
  }
  PortPair(const PortPair&) = delete;
  PortPair& operator=(const PortPair&) = delete;

  const std::string& name() const { return name_; }
  int far_end() const { return far_; }
  int near_end() const { return near_; }
  termios settings() const {
    termios now{};
    EXPECT_EQ(tcgetattr(far_, &now), 0);
    return now;
  }

  // What the instrument sends.
  void play(const Image& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(near_, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(n, 0);
      done += static_cast<std::size_t>(n);
    }
  }

  // What arrives at the instrument: count bytes, or what came before
  // nothing came for the given time.
  Image take(std::size_t count, std::chrono::milliseconds quiet) const {
    Image bytes;
    std::uint8_t chunk[1024];
    while (bytes.size() < count) {
      pollfd fd{near_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(quiet.count())) <= 0) break;
      const ssize_t n = read(near_, chunk, sizeof chunk);
      if (n <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
  }

  // Everything that arrives until nothing has come for the quiet time.
  Image take_all(std::chrono::milliseconds quiet) const { return take(SIZE_MAX, quiet); }

 private:
  int near_ = -1;
  int far_ = -1;
  std::string name_;
};

}  // namespace cli_testing
