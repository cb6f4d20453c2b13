// The dump file format's sizes and places: 100 programs of 124 bytes packed
// into 7-bit groups behind a 6-byte header, ended by 0xF7 (see bank.h).
#pragma once

#include <cstdint>

constexpr int kPrograms = 100;       // programs in a bank
constexpr int kProgramBytes = 124;   // bytes in a program
constexpr int kNameBytes = 10;       // bytes 0 to 9 of a program are its name
constexpr int kBufferBytes = 14336;  // size of the dump file buffers
constexpr int kDumpBytes = 14179;    // size of a dump file

constexpr int kHeaderBytes = 6;
constexpr int kShortGroupOffset = 14174;  // the one group of 4 bytes
constexpr int kSentinelOffset = 14178;
constexpr std::uint8_t kSentinel = 0xF7;
constexpr std::uint8_t kSysexStart = 0xF0;  // the first byte of a dump as the instrument sends it

// Header byte 1 is the maker's ID. 0x7D is the one MIDI keeps for
// non-commercial use (the demo bank carries it): no instrument takes a dump
// that carries it for its own.
constexpr int kMakerByte = 1;
constexpr std::uint8_t kNonCommercialMaker = 0x7D;
constexpr bool has_non_commercial_maker(const std::uint8_t* image) {
  return image[kMakerByte] == kNonCommercialMaker;
}
