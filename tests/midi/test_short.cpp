// Channel messages: their bytes on channels 1 to 16, their way through a
// pipe standing for the port, and found again in the bytes that arrive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "midi/short.h"
#include "midi/stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Only the first size bytes count, so a comparison checks the length too: a program change gives
// two bytes, a note three.
Bytes bytes_of(const midi::ShortMessage& message) {
  return Bytes(message.bytes, message.bytes + message.size);
}

struct ShortCase {
  const char* what;
  midi::ShortMessage message;
  Bytes expected;
};

// The channel goes into the low four bits of the status byte, less one: channel 10 turns 0xC0 into
// 0xC9, channel 16 into 0xCF. A note off is given no velocity, yet its third byte is 64.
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
    // The port takes over the write end and closes it when the block ends, so the read below meets
    // the end of the pipe instead of waiting if nothing was sent.
    midi::FdStream port(ends[1]);
    EXPECT_EQ(midi::send_short(port, midi::program_change(3, 86)), midi::Sent::Done);
    EXPECT_EQ(midi::send_short(port, midi::note_on(3, 64, 90)), midi::Sent::Done);
    EXPECT_EQ(midi::send_short(port, midi::note_off(3, 64)), midi::Sent::Done);
  }
  // Twice the eight bytes expected (2 + 3 + 3), so that a byte too many would show.
  std::uint8_t got[16];
  const ssize_t n = read(ends[0], got, sizeof got);
  close(ends[0]);
  // A failed read returns -1, which would put the range's end before its start; it counts as no
  // bytes instead.
  EXPECT_EQ(Bytes(got, got + std::max<ssize_t>(n, 0)), (Bytes{0xC2, 86, 0x92, 64, 90, 0x82, 64, 64}));
}

TEST(ShortMessages, AFailedPortIsReported) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  close(ends[0]);
  // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process before
  // the write can return its error.
  signal(SIGPIPE, SIG_IGN);
  midi::FdStream port(ends[1]);
  EXPECT_EQ(midi::send_short(port, midi::program_change(1, 5)), midi::Sent::PortFailed);
}

// The messages a reader finds in the bytes fed to it, one after another.
std::vector<Bytes> read_messages(const Bytes& bytes) {
  // One reader takes the whole sequence, since a running status must last from one message to the
  // next.
  midi::ChannelReader reader;
  std::vector<Bytes> found;
  for (const std::uint8_t byte : bytes)
    if (const std::optional<midi::ShortMessage> message = reader.feed(byte)) found.push_back(bytes_of(*message));
  return found;
}

TEST(ChannelReader, FindsEachMessageWithItsStatus) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::vector<Bytes> expected;
  };
  // In the chord, 0x92 serves three pairs of data bytes, and the last, 60 with velocity 0, stays a
  // note on. After 0xF0 no status holds, so neither 61 inside the message nor 62 and 100 behind it
  // make a note.
  const Case cases[] = {
      {"a play: all notes off, program change, note on and off",
       {0xB0, 123, 0, 0xC0, 86, 0x90, 60, 100, 0x80, 60, 64},
       {{0xB0, 123, 0}, {0xC0, 86}, {0x90, 60, 100}, {0x80, 60, 64}}},
      {"running status: a chord's notes without their status bytes",
       {0x92, 48, 90, 55, 90, 60, 0},
       {{0x92, 48, 90}, {0x92, 55, 90}, {0x92, 60, 0}}},
      {"one data byte for a program change and channel pressure, running too",
       {0xCF, 1, 2, 0xD3, 64},
       {{0xCF, 1}, {0xCF, 2}, {0xD3, 64}}},
      {"real-time bytes inside a message are passed over", {0x90, 0xF8, 60, 0xFE, 100}, {{0x90, 60, 100}}},
      {"data before any status byte are no message", {60, 100, 0xC0, 5}, {{0xC0, 5}}},
      {"a system-exclusive message ends the running status", {0x90, 60, 100, 0xF0, 0x7D, 61, 0xF7, 62, 100}, {{0x90, 60, 100}}},
      {"a status byte drops the message begun", {0x90, 60, 0xC1, 7}, {{0xC1, 7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_messages(c.bytes), c.expected) << c.what;
}

}  // namespace
