// Help screens (F1 in a menu): the help box with its title, and the help
// file's lines in it.
#include "mylib/help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphic/graphic.h"
#include "mylib/clipped_text.h"
#include "mylib/linereader.h"
#include "mylib/menufields.h"
#include "mylib/menufile.h"
#include "platform/pc.h"
#include "toolkit/colours.h"

namespace {

constexpr int kColumns = platform::kColumns;
constexpr int kRows = platform::kRows;

// Rounds a half down, also for negative numbers.
int floor_half(int value) {
  return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// Sizes from a file are used as they stand when they fit a byte; a negative
// one is no size at all.
std::uint8_t size_byte(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Help box: a double frame across the screen from row R down H rows, its
// inside cleared, and the title in a small box set into the top frame line.
// Returns the row of the first text line.
int draw_help_box(const char* first_line, const MenuLook& look) {
  set_colours_afresh({.foreground = look.menufg, .background = look.menubg});
  const int top = number_field(first_line, 0, 2);
  const int height = number_field(first_line, 2, 2);
  // A box whose row and height leave the screen is drawn as far as it lies on
  // it: a top row off the screen draws no frame (the toolkit refuses it), a
  // frame that runs past row 25 is clipped there, and so is the inside.
  if (top >= 1 && top <= kRows)
    draw_box('D', 'D', 1, static_cast<std::uint8_t>(top), 80, size_byte(height), look.boxattr);
  fill_cells(' ', 2, top + 1, 78, height - 2, kHelpText);

  const int length = static_cast<int>(std::strlen(first_line));
  const int column = 39 - floor_half(length - 4);
  if (top >= 1 && top <= kRows && column >= 1 && column <= kColumns)
    draw_box('D', 'D', static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(top),
             size_byte(length - 2), 3, look.boxattr);
  setcolor(look.titlefg, look.titlebg, kBright);
  write_text(column + 1, top + 1, length > 4 ? first_line + 4 : "");
  setcolor(look.menufg, look.menubg, kBright);
  return top + 3;
}

}  // namespace

int find_help_entry(const std::uint8_t* helpsel, int cursel) {
  for (int i = 0; i < kHelpEntries; ++i)
    if (helpsel[i] == cursel || helpsel[i] == kAllSelections) return i;
  return -1;
}

bool show_help_file(const char* base, const MenuLook& look) {
  const std::string path = menu_file_path(std::string(base) + ".hlp");
  std::FILE* file = open_text_file(path.c_str());
  if (file == nullptr) return false;
  LineReader reader(file);
  char line[kLineBuffer];
  bool first = true;
  int row = 0;
  while (reader.next(line)) {
    if (first) {
      row = draw_help_box(line, look);
      first = false;
      continue;
    }
    // A line longer than 79 characters comes from the reader as two lines,
    // each written on a row of its own; lines below row 25 are not written.
    if (row > kRows) break;
    write_text(3, row, line);
    ++row;
  }
  std::fclose(file);
  return true;
}
