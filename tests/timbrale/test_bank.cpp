// The dump file packing: the byte layout, both round trips and the checks of unpacking.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

#include "timbrale/bank.h"
#include "timbrale/state.h"

namespace {

using Image = std::vector<std::uint8_t>;

// 100 programs of 124 bytes make 12400 data bytes, which is 1771 full groups of seven and a short
// group of three.
constexpr int kDataBytes = kPrograms * kProgramBytes;

// Where byte b of program p lives in the file, by the closed form of the layout.
struct Place {
  int low_offset;   // its low seven bits
  int high_offset;  // the group's high-bit byte
  int high_bit;     // the bit there that holds its bit 7
};

// Each group of seven data bytes takes eight file bytes, the high-bit byte first. Program 1 byte 0
// is data byte 124, in group 17 at position 5: its high-bit byte is at 6 + 8 * 17 = 142, its low
// bits are at 148, and its bit 7 is bit 5 there.
Place place_of(int p, int b) {
  const int d = kProgramBytes * p + b;
  const int group = kHeaderBytes + 8 * (d / 7);
  return {group + d % 7 + 1, group, d % 7};
}

// Addresses the bank as one run of data bytes, since groups cross program boundaries; d must stay
// below kDataBytes. It returns a reference, so tests write through it too.
std::int8_t& slot(Bank& bank, int d) {
  return bank[d / kProgramBytes][d % kProgramBytes];
}

void fill_random(Bank& bank, unsigned seed_value) {
  // A fixed seed gives the same bank on every run, so a failure can be repeated.
  std::mt19937 gen(seed_value);
  for (int d = 0; d < kDataBytes; ++d) slot(bank, d) = static_cast<std::int8_t>(gen() & 0xFF);
}

// A valid dump file image of bank, behind the given header.
Image image_of(const Bank& bank, std::uint8_t header = 0xF0) {
  Image image(kDumpBytes, 0);
  for (int i = 0; i < kHeaderBytes; ++i) image[i] = header;
  // Header and sentinel are set here because pack_bank leaves both as it finds them.
  image[kSentinelOffset] = kSentinel;
  pack_bank(bank, image.data());
  return image;
}

class Packing : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    std::memset(bank, 0, sizeof bank);
    // Cleared so that a match after unpacking can only come from bytes that unpack_bank stored.
    std::memset(unpacked, 0, sizeof unpacked);
  }
  Bank bank;
  Bank unpacked;
};

struct SingleByte {
  int program;
  int byte;
  std::uint8_t value;
  // Offsets from the header's end up to the sentinel that are not listed are expected to be zero.
  std::vector<std::pair<int, std::uint8_t>> nonzero;  // (offset, byte) of the packed image
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter when a
// case fails.
void PrintTo(const SingleByte& c, std::ostream* os) {
  *os << "program " << c.program << " byte " << c.byte << " = " << int{c.value};
}

class PackingOneByte : public Packing, public ::testing::WithParamInterface<SingleByte> {};

TEST_P(PackingOneByte, LandsWhereTheLayoutSaysAndNowhereElse) {
  const SingleByte& c = GetParam();
  bank[c.program][c.byte] = static_cast<std::int8_t>(c.value);
  // The 0xAA filling exposes any byte that pack_bank skips: between header and sentinel even the
  // zero bytes must be written.
  Image image(kDumpBytes, 0xAA);
  pack_bank(bank, image.data());

  Image expected(kDumpBytes, 0);
  for (int i = 0; i < kHeaderBytes; ++i) expected[i] = 0xAA;  // left as they were
  expected[kSentinelOffset] = 0xAA;
  for (auto [offset, byte] : c.nonzero) expected[offset] = byte;
  for (int i = 0; i < kDumpBytes; ++i) ASSERT_EQ(image[i], expected[i]) << "offset " << i;
}

// For program 99 byte 120, data byte 12396 is position 6 of group 1770, so 0xC1 splits into bit 6
// (0x40) at 14166 and 0x41 at 14173.
INSTANTIATE_TEST_SUITE_P(
    Layout, PackingOneByte,
    ::testing::Values(SingleByte{0, 0, 0xFF, {{6, 0x01}, {7, 0x7F}}},
                      SingleByte{0, 6, 0x85, {{6, 0x40}, {13, 0x05}}},   // last of the first group
                      SingleByte{0, 7, 0xB5, {{14, 0x01}, {15, 0x35}}},  // first of the second group
                      SingleByte{0, 7, 0x35, {{15, 0x35}}},              // no bit 7, no high bit
                      SingleByte{1, 0, 0x81, {{142, 0x20}, {148, 0x01}}},
                      SingleByte{99, 120, 0xC1, {{14166, 0x40}, {14173, 0x41}}},  // last full group
                      SingleByte{99, 121, 0x92, {{14174, 0x01}, {14175, 0x12}}},
                      SingleByte{99, 123, 0x80, {{14174, 0x04}, {14177, 0x00}}},
                      SingleByte{0, 0, 0x00, {}}));  // the all-zero bank

TEST_F(Packing, EveryByteFollowsTheClosedFormOfTheLayout) {
  fill_random(bank, 7);
  const Image image = image_of(bank);
  for (int p = 0; p < kPrograms; ++p) {
    for (int b = 0; b < kProgramBytes; ++b) {
      const auto v = static_cast<std::uint8_t>(bank[p][b]);
      const Place at = place_of(p, b);
      ASSERT_EQ(image[at.low_offset], v & 0x7F) << "program " << p << " byte " << b;
      ASSERT_EQ((image[at.high_offset] >> at.high_bit) & 1, v >> 7) << "program " << p << " byte " << b;
    }
  }
  // Between header and sentinel the image must be seven-bit throughout, or unpack_bank would
  // refuse it.
  for (int i = kHeaderBytes; i < kSentinelOffset; ++i) ASSERT_EQ(image[i] & 0x80, 0) << "offset " << i;
  // The short group has three data bytes, so only bits 0 to 2 of its high-bit byte are used.
  EXPECT_EQ(image[kShortGroupOffset] & 0x78, 0);
}

TEST_F(Packing, PackingThenUnpackingGivesTheBankBack) {
  fill_random(bank, 11);
  const Image image = image_of(bank);
  ASSERT_EQ(unpack_bank(image.data(), unpacked), UnpackResult::Ok);
  EXPECT_EQ(std::memcmp(bank, unpacked, sizeof bank), 0);
}

TEST_F(Packing, UnpackingThenPackingGivesTheFileBackButTheShortGroupsSpareBits) {
  std::mt19937 gen(13);
  Image file(kDumpBytes);
  for (int i = 0; i < kHeaderBytes; ++i) file[i] = static_cast<std::uint8_t>(gen());
  // Masked to seven bits, any value here is valid data, so the file need not come from pack_bank.
  for (int i = kHeaderBytes; i < kSentinelOffset; ++i) file[i] = static_cast<std::uint8_t>(gen() & 0x7F);
  file[kShortGroupOffset] |= 0x78;  // bits 3 to 6 set: they carry nothing
  file[kSentinelOffset] = kSentinel;

  ASSERT_EQ(unpack_bank(file.data(), unpacked), UnpackResult::Ok);
  // Starting from a copy keeps the random header and the sentinel, which pack_bank does not write.
  Image repacked = file;
  pack_bank(unpacked, repacked.data());

  Image expected = file;
  // Unpacking drops the spare bits, so repacking writes them as zero; 0x07 keeps the three that
  // carry data.
  expected[kShortGroupOffset] &= 0x07;
  EXPECT_EQ(repacked, expected);
}

TEST_F(Packing, TheShortGroupsBitsThreeToSixAreIgnored) {
  fill_random(bank, 17);
  const Image clean = image_of(bank);
  // The spare bits must start clear, or setting them below would not change the image.
  ASSERT_EQ(clean[kShortGroupOffset] & 0x78, 0);
  for (std::uint8_t spare : {0x08, 0x10, 0x20, 0x40, 0x78}) {
    Image image = clean;
    image[kShortGroupOffset] |= spare;
    std::memset(unpacked, 0, sizeof unpacked);
    ASSERT_EQ(unpack_bank(image.data(), unpacked), UnpackResult::Ok) << int{spare};
    EXPECT_EQ(std::memcmp(bank, unpacked, sizeof bank), 0) << int{spare};
  }
}

TEST_F(Packing, AHeaderWithBitSevenIsAccepted) {
  fill_random(bank, 19);
  // The seven-bit check starts after the header, so these values must not give EightBitData.
  for (std::uint8_t header : {0x80, 0xF0, 0xFF}) {
    const Image image = image_of(bank, header);
    std::memset(unpacked, 0, sizeof unpacked);
    ASSERT_EQ(unpack_bank(image.data(), unpacked), UnpackResult::Ok) << int{header};
    EXPECT_EQ(std::memcmp(bank, unpacked, sizeof bank), 0);
  }
}

// The result alone does not mean that nothing was stored: unpack_bank overwrites the caller's bank
// before it reports the sentinel.
TEST_F(Packing, AMissingSentinelIsReportedAfterTheWholeBankIsStored) {
  fill_random(bank, 23);
  for (std::uint8_t end : {0x00, 0x7F, 0xF0, 0xFE, 0xFF}) {
    Image image = image_of(bank);
    image[kSentinelOffset] = end;
    std::memset(unpacked, 0, sizeof unpacked);
    EXPECT_EQ(unpack_bank(image.data(), unpacked), UnpackResult::SentinelMissing) << int{end};
    EXPECT_EQ(std::memcmp(bank, unpacked, sizeof bank), 0);
  }
}

class EightBitData : public Packing, public ::testing::WithParamInterface<int> {};

// Bit 7 anywhere from offset 6 to 14177 stops unpacking at that byte's group:
// the groups before it are stored, nothing from it on.
TEST_P(EightBitData, StopsAtTheGroupOfTheFirstHighByte) {
  const int offset = GetParam();
  fill_random(bank, 29);
  Image image = image_of(bank);
  image[offset] |= 0x80;
  // With the sentinel wrong as well, getting EightBitData shows that the high byte is reported
  // first.
  image[kSentinelOffset] = 0x00;  // never reached
  // The complement differs from the bank in every byte, so each slot shows whether it was stored
  // or left alone.
  for (int d = 0; d < kDataBytes; ++d) slot(unpacked, d) = static_cast<std::int8_t>(~slot(bank, d));

  EXPECT_EQ(unpack_bank(image.data(), unpacked), UnpackResult::EightBitData);
  // Whole groups before the bad one, seven data bytes each: offset 148 gives (148 - 6) / 8 = 17
  // groups and 119 bytes stored, while offsets 6 to 13 give none.
  const int stored = 7 * ((offset - kHeaderBytes) / 8);
  for (int d = 0; d < kDataBytes; ++d) {
    const auto expected = d < stored ? slot(bank, d) : static_cast<std::int8_t>(~slot(bank, d));
    ASSERT_EQ(slot(unpacked, d), expected) << "data byte " << d << ", " << stored << " stored";
  }
}

// The offsets cover high-bit bytes (6, 14, 142, 14166, 14174) as well as low bytes, in the first,
// middle, last full and short groups.
INSTANTIATE_TEST_SUITE_P(Offsets, EightBitData,
                         ::testing::Values(6, 7, 13, 14, 142, 148, 7001, 14166, 14173, 14174, 14175, 14177));

}  // namespace
