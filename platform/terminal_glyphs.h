// How the terminal shows each character of code page 437: as itself where
// the locale has it, else as a character of the terminal's line-drawing
// set, else as a plain stand-in.
#pragma once

#include <cstdint>

namespace platform {

struct Glyph {
  wchar_t ch;
  bool line_drawing;  // ch is a letter of the terminal's line-drawing set
};

// Needs the locale's character set (setlocale(LC_CTYPE, "")) in place.
Glyph glyph_of(std::uint8_t code);

}  // namespace platform
