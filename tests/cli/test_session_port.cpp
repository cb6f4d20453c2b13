// The session's port over sends: a message a stalled send left open on the
// wire is still open for the next send, even once the port was given back
// and opened again, and that send says what became of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "cli/session_port.h"
#include "cli/voice.h"
#include "midi/stop.h"
#include "midi/testhooks.h"
#include "tests/cli/command_run.h"
#include "tests/support/support.h"

namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;

// The port's lines, kept.
class KeptVoice : public cli::Voice {
 public:
  void line(const std::string& text) override { lines.push_back(text); }
  void notice(const std::string& text) override { lines.push_back(text); }
  void fault(const Fault& fault) override { faults.push_back(fault.text); }
  void progress(std::int32_t, std::int32_t) override {}
  void progress_end() override {}

  std::vector<std::string> lines;
  std::vector<std::string> faults;
};

// The late end's wait made short for the test, and given back after.
struct ShortLateEnd {
  ShortLateEnd() { midi::transfer_hooks().late_end = 100ms; }
  ~ShortLateEnd() { midi::transfer_hooks().late_end = 0ms; }
};

TEST(SessionPort, ASendThatTakesNothingSaysTheMessageLeftOpenBeforeIsStillOpen) {
  const ShortLateEnd late;
  const TempDir dir;
  const std::string fifo = (dir.path() / "port").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // An instrument that takes a page of the dump and then nothing.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETPIPE_SZ, 4096), 4096);
  const midi::StopOnInterrupt stop;
  KeptVoice voice;
  // Pieces of 1024 bytes (a hundredth of the pace) fill the page whole:
  // no room is left for the 0xF7.
  cli::SessionPort port(fifo.c_str(), 102400, stop, voice);
  evolve::Action send(evolve::Action::Kind::Send, "generation 1");
  send.image = cli_testing::named_image();

  EXPECT_FALSE(port.send(send));
  ASSERT_EQ(voice.faults.size(), 1u);
  EXPECT_NE(voice.faults[0].find("; the message could not be ended with 0xF7, not even in 100 ms more"),
            std::string::npos)
      << voice.faults[0];
  // Given back after the stall, opened again: its pipe still full.
  EXPECT_FALSE(port.send(send));
  ASSERT_EQ(voice.faults.size(), 2u);
  EXPECT_NE(voice.faults[1].find("the MIDI port took nothing for 3 seconds; nothing was sent; the message an "
                                 "earlier send left open is still open: it could not be ended with 0xF7, not "
                                 "even in 100 ms more"),
            std::string::npos)
      << voice.faults[1];
  EXPECT_NE(voice.lines.back().find("for it to take the 0xF7 that ends the message an earlier send left open"),
            std::string::npos)
      << voice.lines.back();
  close(reader);
}

}  // namespace
