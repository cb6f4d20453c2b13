// What the fuzz targets share: a scratch directory for the files they
// feed the program, a fresh program state per input, and a check that
// stops the run (so that libFuzzer keeps the input) when a property fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/pc.h"

namespace fuzz {

// A directory of this process's own, made on first use, removed at exit.
const std::string& scratch_dir();
// Makes the scratch directory the current one while it lives, and goes
// back afterwards (libFuzzer reads its corpus by relative names).
class InScratchDir {
 public:
  InScratchDir();
  ~InScratchDir();
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;
};
// Writes (or overwrites) a file in the scratch directory.
void write_file(const std::string& name, std::string_view contents);
void remove_file(const std::string& name);

// Puts the program-wide state, the toolkit settings and the menu engine
// back to how a fresh program starts.
void reset_program();

// Keys from raw bytes: bytes below 0x80 are ordinary keys with that code,
// bytes from 0x80 on are extended keys with the code byte - 0x80 (so F1 is
// 0xBB, Up 0xC8, Left 0xCB, Right 0xCD, Down 0xD0).
std::vector<platform::Key> keys_from_bytes(std::string_view bytes);

// The last bytes sent to standard output.
bool stdout_ends_with(const platform::Pc& pc, std::string_view tail);

// The console's cursor is on the 80x25 screen.
bool cursor_on_screen(const platform::Pc& pc);

// The colour reset that ends every call of the menu engine.
constexpr std::string_view kColourReset = "\x1b[37;40;0m";

}  // namespace fuzz
