// Filled rectangles and framed boxes, stored straight into text video memory.
#pragma once

#include <cstdint>

// Fills width x height cells from (column, row) with one character and attribute.
void char_box(std::uint8_t character, std::uint8_t column, std::uint8_t row, std::uint8_t width,
              std::uint8_t height, std::uint8_t attribute);

// Draws a frame of width x height cells (frame included) from (column, row).
// Style 'D' or 'd' is a double line, anything else a single line. error_code:
// 1 row, 2 column, 3 width, 4 height out of range, 0 drawn.
void draw_box(std::uint8_t horizontal, std::uint8_t vertical, std::uint8_t column, std::uint8_t row,
              std::uint8_t width, std::uint8_t height, std::uint8_t attribute);
