// Help screens (F1 in a menu), and the clipped screen output that the menu
// and help screens share.
#include "mylib/help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphic/graphic.h"
#include "mylib/linereader.h"
#include "mylib/menu.h"
#include "mylib/menufields.h"
#include "mylib/toolkit.h"
#include "platform/pc.h"
#include "screen/screen.h"

namespace {

constexpr int kColumns = platform::kColumns;
constexpr int kRows = platform::kRows;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kTextAttribute = 7;  // inside of a help box: light grey on black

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
  setcolor(look.menufg, look.menubg, 0);
  setcolor(look.menufg, look.menubg, 1);
  const int top = number_field(first_line, 0, 2);
  const int height = number_field(first_line, 2, 2);
  // A box whose row and height leave the screen is drawn as far as it lies on
  // it: a top row off the screen draws no frame (the toolkit refuses it), a
  // frame that runs past row 25 is clipped there, and so is the inside.
  if (top >= 1 && top <= kRows)
    draw_box('D', 'D', 1, static_cast<std::uint8_t>(top), 80, size_byte(height), look.boxattr);
  fill_cells(' ', 2, top + 1, 78, height - 2, kTextAttribute);

  const int length = static_cast<int>(std::strlen(first_line));
  const int column = 39 - floor_half(length - 4);
  if (top >= 1 && top <= kRows && column >= 1 && column <= kColumns)
    draw_box('D', 'D', static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(top),
             size_byte(length - 2), 3, look.boxattr);
  setcolor(look.titlefg, look.titlebg, 1);
  write_text(column + 1, top + 1, length > 4 ? first_line + 4 : "");
  setcolor(look.menufg, look.menubg, 1);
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

void write_text(int column, int row, const char* text) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  locate(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
  std::string run;  // bytes for the console, not yet written
  int at = column;  // the column of the next cell
  auto put = [&](char c) {
    if (at == kColumns && row == kRows) {
      // The console would scroll after the last cell of the screen; the BIOS
      // stores it without moving the cursor.
      platform::con_puts(run);
      run.clear();
      platform::pc().int10_write_char_attr(video_page, static_cast<std::uint8_t>(c),
                                           platform::pc().console_attribute(), 1);
    } else {
      run += c;
    }
    ++at;
  };
  for (const char* p = text; *p != '\0' && at <= kColumns; ++p) {
    const auto c = static_cast<std::uint8_t>(*p);
    if (c == '\n') {
      // The line end moves the cursor to the next row, but never off the last.
      if (row < kRows) run += '\n';
      break;
    }
    switch (c) {
      case '\r':
        run += '\r';
        at = 1;
        break;
      case '\b':
        run += '\b';
        if (at > 1) --at;
        break;
      case '\a':
        run += '\a';
        break;
      case '\t':  // the console's tab stops, every 8 columns, cut at column 80 like the rest
        do {
          put(' ');
        } while ((at - 1) % 8 != 0 && at <= kColumns);
        break;
      case kEscape:
        // It would start a console control sequence that can move the
        // cursor anywhere; a menu text has no business sending one.
        break;
      default:
        put(static_cast<char>(c));
        break;
    }
  }
  platform::con_puts(run);
}

void write_blanks(int column, int row, int count) {
  if (count <= 0) return;
  write_text(column, row, std::string(static_cast<std::size_t>(std::min(count, kColumns)), ' ').c_str());
}

void fill_cells(std::uint8_t character, int column, int row, int width, int height, std::uint8_t attribute) {
  const int left = std::max(column, 1);
  const int right = std::min(column + width - 1, kColumns);
  const int top = std::max(row, 1);
  const int bottom = std::min(row + height - 1, kRows);
  if (left > right || top > bottom) return;
  char_box(character, static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
           static_cast<std::uint8_t>(right - left + 1), static_cast<std::uint8_t>(bottom - top + 1),
           attribute);
}
