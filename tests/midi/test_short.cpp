// Channel messages: their bytes on channels 1 to 16, and their way through
// a pipe standing for the port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <memory>
#include <vector>

#include "midi/short.h"
#include "midi/stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Only the first size bytes belong to the message: two for a program change, three for a note.
Bytes bytes_of(const midi::ShortMessage& message) {
  return Bytes(message.bytes, message.bytes + message.size);
}

struct ShortCase {
  const char* what;
  midi::ShortMessage message;
  Bytes expected;
};

// Channel 10 gives 0xC0 + 9 = 0xC9. The 64 that ends each note off is not an argument here;
// note_off supplies it.
TEST(ShortMessages, StatusCarriesTheChannelLessOneAndDataStaySevenBit) {
  const ShortCase cases[] = {
      {"program change, channel 1", midi::program_change(1, 0), {0xC0, 0x00}},
      {"program change, channel 10", midi::program_change(10, 99), {0xC9, 99}},
      {"program change, channel 16", midi::program_change(16, 127), {0xCF, 0x7F}},
      {"note on, channel 1", midi::note_on(1, 60, 100), {0x90, 60, 100}},
      {"note on, channel 16", midi::note_on(16, 127, 1), {0x9F, 0x7F, 0x01}},
      {"note off, channel 1", midi::note_off(1, 60), {0x80, 60, 64}},
      {"note off, channel 7", midi::note_off(7, 0), {0x86, 0x00, 64}},
  };
  for (const ShortCase& c : cases) EXPECT_EQ(bytes_of(c.message), c.expected) << c.what;
}

TEST(ShortMessages, ReachThePortWholeAndInOrder) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  {
    // The stream owns the descriptor and closes it at the end of this block. The read below then
    // returns even if nothing was sent, instead of waiting.
    midi::FdStream port(ends[1]);
    EXPECT_EQ(midi::send_short(port, midi::program_change(3, 86)), midi::Sent::Done);
    EXPECT_EQ(midi::send_short(port, midi::note_on(3, 64, 90)), midi::Sent::Done);
    EXPECT_EQ(midi::send_short(port, midi::note_off(3, 64)), midi::Sent::Done);
  }
  // Larger than the 8 bytes expected, so that surplus bytes would show in the comparison.
  std::uint8_t got[16];
  const ssize_t n = read(ends[0], got, sizeof got);
  close(ends[0]);
  // A failed read gives -1; taken as 0, it compares as an empty message and the range stays valid.
  EXPECT_EQ(Bytes(got, got + std::max<ssize_t>(n, 0)), (Bytes{0xC2, 86, 0x92, 64, 90, 0x82, 64, 64}));
}

TEST(ShortMessages, AFailedPortIsReported) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  // With no reader left, a write to the pipe fails with EPIPE.
  close(ends[0]);
  // By default that write would also raise SIGPIPE and end the test program before send_short
  // could return.
  signal(SIGPIPE, SIG_IGN);
  midi::FdStream port(ends[1]);
  EXPECT_EQ(midi::send_short(port, midi::program_change(1, 5)), midi::Sent::PortFailed);
}

}  // namespace
