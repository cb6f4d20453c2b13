// The PC's sixteen colours as the colours of a terminal, or as the
// attributes of one that has none.
#pragma once

#include <cstdint>

namespace platform {

// What a terminal offers: no colours, the eight ANSI colours, sixteen, the
// xterm palette of 256, or any colour by its red, green and blue.
enum class Palette { None, Eight, Sixteen, Xterm256, Direct };

// The terminal's colour number for PC colour 0 to 15. With eight colours the
// bright ones are the plain ones (the caller shows them in bold).
int terminal_colour(Palette palette, int pc_colour);

// How a terminal without colours shows a PC attribute byte (foreground in
// bits 0 to 3, background in bits 4 to 6, blink in bit 7): a background
// other than black in reverse video; a foreground other than black, grey
// and white (so a colour, the highlight's yellow among them) underlined; a
// bright foreground but dark grey in bold (blink is blink on every
// terminal). So the highlight, bright yellow on black, is bold and
// underlined beside the other items' bold white.
struct MonochromeLook {
  bool reverse = false;
  bool underline = false;
  bool bold = false;
};
MonochromeLook monochrome_look(std::uint8_t attr);

}  // namespace platform
