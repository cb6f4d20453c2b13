// Finding the message in the bytes of a port, byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "midi/framing.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

using midi::Feed;
using midi::Framer;
using Bytes = std::vector<std::uint8_t>;

// As many bytes as receive holds: a dump file's buffer.
constexpr std::int32_t kCapacity = kBufferBytes;

struct FramingCase {
  const char* label;
  Bytes stream;
  Feed last;   // what the last byte of the stream gave
  Bytes kept;  // what the framer holds afterwards
};
// Test names and failure messages show the label, not the bytes.
void PrintTo(const FramingCase& c, std::ostream* out) {
  *out << c.label;
}

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, KeepsTheMessageAlone) {
  const FramingCase& c = GetParam();
  Framer framer(kCapacity);
  Feed last = Feed::Ignored;
  for (const std::uint8_t byte : c.stream) last = framer.feed(byte);
  EXPECT_EQ(last, c.last);
  EXPECT_EQ(Bytes(framer.data(), framer.data() + framer.count()), c.kept);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Streams, Framing,
    ::testing::Values(
        FramingCase{"bytes before the start are ignored", {0x90, 0x40, 0x7F, 0xF7, 0x01, 0xF0, 0x42, 0xF7},
                    Feed::Ended, {0xF0, 0x42, 0xF7}},
        FramingCase{"real-time bytes inside are dropped", {0xF0, 0xF8, 0x42, 0xFE, 0xFA, 0x30, 0xFF, 0xF7},
                    Feed::Ended, {0xF0, 0x42, 0x30, 0xF7}},
        FramingCase{"a real-time byte before the start is ignored", {0xFE, 0xF8}, Feed::Ignored, {}},
        FramingCase{"a real-time byte inside gives nothing", {0xF0, 0x42, 0xFE}, Feed::Ignored, {0xF0, 0x42}},
        // As MIDI has it: the message ends there, without its end byte.
        FramingCase{"a note status byte inside cuts it", {0xF0, 0x42, 0x90}, Feed::Cut, {0xF0, 0x42}},
        FramingCase{"a common status byte inside cuts it", {0xF0, 0x42, 0xF1}, Feed::Cut, {0xF0, 0x42}},
        FramingCase{"a new start inside cuts it", {0xF0, 0x42, 0xF0}, Feed::Cut, {0xF0, 0x42}},
        FramingCase{"a message not yet ended", {0x00, 0xF0, 0x01, 0x02}, Feed::Kept, {0xF0, 0x01, 0x02}}),
    dump_testing::label_name<FramingCase>);
// clang-format on

TEST(Framing, StopsKeepingAtItsCapacity) {
  Framer framer(kCapacity);
  EXPECT_EQ(framer.feed(0xF0), Feed::Kept);
  for (std::int32_t i = 1; i < kCapacity; ++i) ASSERT_EQ(framer.feed(0x11), Feed::Kept) << i;
  EXPECT_EQ(framer.feed(0x11), Feed::Full);
  EXPECT_EQ(framer.feed(0xF7), Feed::Full);
  EXPECT_EQ(framer.feed(0xFE), Feed::Ignored);
  EXPECT_EQ(framer.count(), kCapacity);
}

TEST(Framing, ResetWaitsForTheNextStart) {
  Framer framer(kCapacity);
  for (const std::uint8_t byte : {0xF0, 0x01, 0xF7}) framer.feed(byte);
  framer.reset();
  EXPECT_FALSE(framer.started());
  EXPECT_EQ(framer.feed(0x01), Feed::Ignored);
  EXPECT_EQ(framer.feed(0xF0), Feed::Kept);
  EXPECT_EQ(framer.count(), 1);
}

TEST(Framing, AWholeDumpIsKeptByteForByte) {
  Bank bank;
  dump_testing::fill_bank(bank, 1);
  const dump_testing::Image image = dump_testing::image_of(bank);
  Framer framer(kCapacity);
  Feed last = Feed::Ignored;
  for (const std::uint8_t byte : image) last = framer.feed(byte);
  EXPECT_EQ(last, Feed::Ended);
  EXPECT_EQ(Bytes(framer.data(), framer.data() + framer.count()), image);
}

}  // namespace
