// The demo bank: 100 programs of the project's own, with readable names, as
// a complete dump file image, so that the program can be tried without an
// instrument.
#pragma once

#include <cstdint>
#include <vector>

#include "timbrale/bank.h"

// The six bytes in front of the packed data: the system-exclusive status
// byte, then a non-commercial manufacturer number, a device byte, a model
// byte, the all-programs function and a bank number.
constexpr std::uint8_t kDemoHeader[kHeaderBytes] = {0xF0, 0x7D, 0x30, 0x01, 0x4C, 0x00};

// Fills bank with the demo programs; always the same bytes.
void make_demo_bank(Bank& bank);

// The demo bank as a dump file: header, packed programs, 0xF7; 14179 bytes.
std::vector<std::uint8_t> make_demo_image();
