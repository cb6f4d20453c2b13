/*
 * Draws filled rectangles and single- or double-line frames straight into text-mode video memory,
 * with columns and rows counted from 1. Both public calls end up in store_cell, which clips each
 * cell to the screen and, when snow_protect is 1, leaves interrupts disabled. The public calls
 * therefore enable them again as their last step. Only draw_box reports through error_code.
 */
#include "graphic/graphic.h"

#include "platform/pc.h"
#include "toolkit/toolkit.h"

namespace {

// Stores one cell. Cells beyond column 80 or row 25 are dropped rather than
// wrapped into the next row, so that a box too large for the screen is clipped.
void store_cell(int column, int row, std::uint8_t character, std::uint8_t attribute) {
  if (column < 1 || column > platform::kColumns || row < 1 || row > platform::kRows) return;
  platform::Pc& machine = platform::pc();
  if (snow_protect == 1) {
    // Waiting for bit 0 to clear and then to set catches the start of a set period, not its tail;
    // with interrupts off, no handler can use up that period before the store.
    while (machine.in(platform::kStatusPort)&1) {
    }
    machine.disable_interrupts();
    while (!(machine.in(platform::kStatusPort)&1)) {
    }
  }
  // A row takes 160 bytes, two per cell: column 80 of row 25 is at 24 * 160 + 158 = 3998.
  const std::size_t offset = static_cast<std::size_t>((row - 1) * 160 + (column - 1) * 2);
  machine.store_word(video_buffer, offset, static_cast<std::uint16_t>(character | (attribute << 8)));
}

bool is_double(std::uint8_t style) {
  return style == 'D' || style == 'd';
}

struct FrameGlyphs {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

// Indexed by [horizontal double][vertical double].
constexpr FrameGlyphs kFrames[2][2] = {
    {{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3}, {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA}},
    {{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3}, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA}},
};

}  // namespace

void char_box(std::uint8_t character, std::uint8_t column, std::uint8_t row, std::uint8_t width,
              std::uint8_t height, std::uint8_t attribute) {
  if (width != 0 && height != 0) {
    // The sums are ints, so row 250 with height 10 ends at 260 instead of wrapping.
    for (int r = row; r < row + height; ++r)
      for (int c = column; c < column + width; ++c) store_cell(c, r, character, attribute);
  }
  platform::pc().enable_interrupts();
}

namespace {

// The steps of draw_box up to its last cell store; error_code tells where they stopped.
void draw_frame(const FrameGlyphs& g, int column, int row, int width, int height, std::uint8_t attribute) {
  // Returning here leaves the 1 set by draw_box.
  if (row < 1 || row > 25) return;
  error_code = 2;
  if (column < 1 || column > 80) return;
  error_code = 3;
  if (width < 2 || width > 80) return;
  error_code = 4;
  const int right = column + width - 1;
  store_cell(column, row, g.top_left, attribute);
  store_cell(right, row, g.top_right, attribute);
  // A bad height leaves error_code at 4 with the top corners already drawn.
  if (height < 2 || height > 25) return;
  error_code = 0;
  const int bottom = row + height - 1;
  for (int r = row + 1; r <= bottom - 1; ++r) {
    store_cell(column, r, g.vertical, attribute);
    store_cell(right, r, g.vertical, attribute);
  }
  store_cell(column, bottom, g.bottom_left, attribute);
  store_cell(right, bottom, g.bottom_right, attribute);
  for (int c = column + 1; c <= right - 1; ++c) {
    store_cell(c, row, g.horizontal, attribute);
    store_cell(c, bottom, g.horizontal, attribute);
  }
}

}  // namespace

void draw_box(std::uint8_t horizontal, std::uint8_t vertical, std::uint8_t column, std::uint8_t row,
              std::uint8_t width, std::uint8_t height, std::uint8_t attribute) {
  error_code = 1;
  draw_frame(kFrames[is_double(horizontal)][is_double(vertical)], column, row, width, height, attribute);
  platform::pc().enable_interrupts();
}
