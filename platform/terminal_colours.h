// The PC's sixteen colours as the colours of a terminal.
#pragma once

namespace platform {

// What a terminal offers: no colours, the eight ANSI colours, sixteen, the
// xterm palette of 256, or any colour by its red, green and blue.
enum class Palette { None, Eight, Sixteen, Xterm256, Direct };

// The terminal's colour number for PC colour 0 to 15. With eight colours the
// bright ones are the plain ones (the caller shows them in bold).
int terminal_colour(Palette palette, int pc_colour);

}  // namespace platform
