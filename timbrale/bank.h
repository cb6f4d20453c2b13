// The program bank and the dump file format: 100 programs of 124 bytes
// packed into 7-bit groups behind a 6-byte header, ended by 0xF7.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "timbrale/dumpformat.h"

using Bank = std::int8_t[kPrograms][kProgramBytes];

// One program by value, and a program to read (a row of a Bank or a Program).
using Program = std::array<std::int8_t, kProgramBytes>;
using ProgramView = std::span<const std::int8_t, kProgramBytes>;

// A program by value: a row of a Bank, or any view of one.
Program copy_of(ProgramView program);

enum class UnpackResult {
  Ok,
  EightBitData,     // a byte from offset 6 to 14177 has bit 7 set
  SentinelMissing,  // the byte at offset 14178 is not 0xF7
};

// Unpacks a 14179-byte image into bank. Stops at the first byte with bit 7
// set; the programs before it are already stored.
UnpackResult unpack_bank(const std::uint8_t* image, Bank& bank);

// Packs bank into offsets 6 to 14177 of image; the header and the sentinel
// are left as they are.
void pack_bank(const Bank& bank, std::uint8_t* image);
