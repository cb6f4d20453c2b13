#include "platform/terminal_colours.h"

#include <array>

namespace platform {

namespace {

struct Rgb {
  int r, g, b;
};

// The PC's sixteen colours.
constexpr Rgb kPcColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// ANSI colour numbers of the PC's first eight colours.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Colours 16 to 255 of the xterm palette: a 6x6x6 cube, then 24 greys.
// (0 to 15 are left out: each terminal has its own idea of them.)
constexpr Rgb xterm_colour(int index) {
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
}

constexpr int nearest_xterm_colour(Rgb colour) {
  int best = 16;
  long best_distance = -1;
  for (int index = 16; index < 256; ++index) {
    const Rgb c = xterm_colour(index);
    const long distance = long(c.r - colour.r) * (c.r - colour.r) + long(c.g - colour.g) * (c.g - colour.g) +
                          long(c.b - colour.b) * (c.b - colour.b);
    if (best_distance < 0 || distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return best;
}

// The nearest xterm colours of the PC's sixteen, worked out when compiling.
constexpr std::array<int, 16> kPcToXterm = [] {
  std::array<int, 16> table{};
  for (int i = 0; i < 16; ++i) table[i] = nearest_xterm_colour(kPcColours[i]);
  return table;
}();
static_assert(kPcToXterm[7] == 248 && kPcToXterm[0] == 16);

}  // namespace

MonochromeLook monochrome_look(std::uint8_t attr) {
  const int foreground = attr & 0x0F;
  const int colour = foreground & 0x07;  // 0 for black and dark grey, 7 for grey and white
  MonochromeLook look;
  look.reverse = (attr & 0x70) != 0;
  look.underline = colour != 0 && colour != 7;
  look.bold = foreground > 8;  // dark grey is no brighter than grey
  return look;
}

int terminal_colour(Palette palette, int pc_colour) {
  const Rgb rgb = kPcColours[pc_colour];
  switch (palette) {
    case Palette::Direct:
      return (rgb.r << 16) | (rgb.g << 8) | rgb.b;
    case Palette::Xterm256:
      return kPcToXterm[pc_colour];
    case Palette::Sixteen:
      return kPcToAnsi[pc_colour & 7] + (pc_colour & 8);
    case Palette::Eight:
    case Palette::None:
      break;
  }
  return kPcToAnsi[pc_colour & 7];
}

}  // namespace platform
