// The clipped text writers: console output and cell fills cut to the screen.
#include "mylib/clipped_text.h"

#include <algorithm>
#include <string>

#include "graphic/graphic.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kColumns = platform::kColumns;
constexpr int kRows = platform::kRows;
constexpr std::uint8_t kEscape = 27;

}  // namespace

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
