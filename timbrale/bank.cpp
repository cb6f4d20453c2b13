#include "timbrale/bank.h"

#include <algorithm>

namespace {

constexpr int kGroupBytes = 8;
constexpr int kShortGroupBytes = 4;
constexpr std::uint8_t kBit7 = 0x80;
// The bit of a packed group's high-bit byte that holds bit 7 of its data byte k.
constexpr std::uint8_t kHighBitMask[8] = {0, 1, 2, 4, 8, 16, 32, 64};

// Moves (program, byte) on to the next byte of the bank, in program order.
void next_slot(int& program, int& byte) {
  if (byte > kProgramBytes - 1) {
    ++program;
    byte = 0;
  }
}

}  // namespace

UnpackResult unpack_bank(const std::uint8_t* image, Bank& bank) {
  int position = kHeaderBytes;
  int program = 0;
  int byte = 0;
  int length = kGroupBytes;
  for (;;) {
    if (position == kShortGroupOffset) length = kShortGroupBytes;
    if (position == kSentinelOffset) break;

    // The whole group is checked before any of it is stored, so a bad byte
    // leaves the programs of the groups before it stored and no more.
    std::uint8_t data[kGroupBytes];
    const std::uint8_t high_bits = image[position];
    for (int k = 0; k < length; ++k) {
      const std::uint8_t b = image[position + k];
      if ((b & kBit7) != 0) return UnpackResult::EightBitData;
      data[k] = (k >= 1 && (high_bits & kHighBitMask[k]) != 0) ? static_cast<std::uint8_t>(b | kBit7) : b;
    }
    // Only bits 0 to length - 2 of the high-bit byte are read: the short
    // group's bits 3 to 6 carry nothing.
    for (int k = 1; k < length; ++k) {
      next_slot(program, byte);
      bank[program][byte] = static_cast<std::int8_t>(data[k]);
      ++byte;
    }
    position += length;
  }
  return image[kSentinelOffset] == kSentinel ? UnpackResult::Ok : UnpackResult::SentinelMissing;
}

void pack_bank(const Bank& bank, std::uint8_t* image) {
  int position = kHeaderBytes;
  int program = 0;
  int byte = 0;
  int length = kGroupBytes;
  for (;;) {
    if (position == kShortGroupOffset) length = kShortGroupBytes;
    if (position == kSentinelOffset) break;

    std::uint8_t high_bits = 0;
    for (int k = 1; k < length; ++k) {
      next_slot(program, byte);
      const auto v = static_cast<std::uint8_t>(bank[program][byte]);
      if ((v & kBit7) != 0) {
        high_bits = static_cast<std::uint8_t>(high_bits | kHighBitMask[k]);
        image[position + k] = static_cast<std::uint8_t>(v & ~kBit7);
      } else {
        image[position + k] = v;
      }
      ++byte;
    }
    image[position] = high_bits;
    position += length;
  }
}

Program copy_of(ProgramView program) {
  Program copy;
  std::copy(program.begin(), program.end(), copy.begin());
  return copy;
}
