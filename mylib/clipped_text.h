// Screen output kept on the screen, which the menu and help screens share:
// texts from the files are written where the files place them, and whatever
// lies off the 80x25 screen is left out rather than wrapped or scrolled.
#pragma once

#include <cstdint>

// Writes text through the console at (column, row), kept on that row: nothing
// is written when the place is off the screen, the text is cut at column 80,
// and the screen never scrolls.
void write_text(int column, int row, const char* text);
// Writes count blanks the same way.
void write_blanks(int column, int row, int count);
// Fills the part of a rectangle that lies on the screen (char_box with the
// sizes clipped, so that nothing wraps or spills past row 25).
void fill_cells(std::uint8_t character, int column, int row, int width, int height, std::uint8_t attribute);
