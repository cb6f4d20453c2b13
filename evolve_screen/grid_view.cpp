/*
 * Paints a ScreenView into 80-column text rows, counted from 1, where a later write covers an
 * earlier one. Strings go through put; areas and frames through fill and draw_box. draw_screen
 * keeps nothing between calls and takes view.top as given, so the caller gets that row from
 * top_for first. draw_help and draw_prompt paint over the same rows, and another draw_screen
 * brings the session's picture back.
 */
#include "evolve_screen/grid_view.h"

#include <algorithm>
#include <cstdint>

#include "graphic/graphic.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "timbrale/text_lines.h"
#include "toolkit/colours.h"

namespace evolve_screen {

namespace {

constexpr int kColumns = platform::kColumns;
constexpr std::uint8_t kBlank = ' ';
// Three columns long, which the "- 3" in draw_cell and message_rows counts on.
constexpr const char* kCut = "...";

// Writes text (code page 437) at (column, row) in attr, cell by cell
// through the BIOS, cut at width columns (or the screen's edge) and padded
// with blanks to it.
void put(int column, int row, const std::string& text, std::uint8_t attr, int width = -1) {
  // Both ends are inclusive: column 70 with width 20 stops at 80, not 89. Without a width the
  // text's last character ends the run, so an empty text draws nothing; with one, an empty text
  // blanks the field.
  const int last = std::min(kColumns, width < 0 ? kColumns : column + width - 1);
  const int end = width < 0 ? std::min(last, column + static_cast<int>(text.size()) - 1) : last;
  platform::Pc& machine = platform::pc();
  for (int c = column; c <= end; ++c) {
    const std::size_t at = static_cast<std::size_t>(c - column);
    const auto ch = static_cast<std::uint8_t>(at < text.size() ? text[at] : ' ');
    // The BIOS call writes at the cursor and does not advance it, so the cursor is set for each
    // character.
    locate(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(row));
    machine.int10_write_char_attr(0, ch, attr, 1);
  }
}

void fill(int column, int row, int width, int height, std::uint8_t attr) {
  char_box(kBlank, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
           static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height), attr);
}

std::string program_label(const CellView& cell) {
  std::string number = std::to_string(cell.program);
  if (number.size() < 2) number.insert(0, 1, ' ');
  return number + " " + cell.name;
}

void draw_cell(const CellView& cell, int column, int row, bool under_cursor) {
  const std::uint8_t text = under_cursor ? (cell.dropped ? kGridCursorDropped : kGridCursorCell)
                                         : (cell.dropped ? kGridDropped : kGridCell);
  const std::uint8_t frame = under_cursor ? kGridCursorFrame : text;
  fill(column + 1, row + 1, kCellWidth - 2, kCellHeight - 2, text);
  const std::uint8_t style = under_cursor ? 'D' : 'S';
  draw_box(style, style, static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), kCellWidth, kCellHeight,
           frame);
  // Written over the top border, so it must follow draw_box. The label takes columns 1 to 13 of
  // the cell, counted from 0, which leaves the rank its place from 15 on.
  put(column + 1, row, program_label(cell), text, 13);
  if (cell.rank) put(column + 15, row, "[" + std::to_string(*cell.rank) + "]", under_cursor ? kGridCursorFrame : kGridRank);
  const std::vector<std::string>& origin = cell.origin;
  for (int r = 0; r < kOriginRows && r < static_cast<int>(origin.size()); ++r) {
    std::string line = origin[static_cast<std::size_t>(r)];
    // With more than three rows of origin the third keeps 15 characters and gets the dots, 18 in
    // all. The other rows are not cut here and must already fit the cell.
    if (r == kOriginRows - 1 && origin.size() > kOriginRows)
      line = line.substr(0, kOriginWidth - 3) + kCut;
    put(column + 1, row + 1 + r, line, text);
  }
  const int bottom = row + kCellHeight - 1;
  if (cell.kept_at)
    put(column + 1, bottom, "kept at " + std::to_string(*cell.kept_at), under_cursor ? kGridCursorKept : kGridKept);
  // Starts at offset 11, just after "kept at 99", which ends at offset 10, so both fit on the
  // bottom border.
  if (cell.dropped) put(column + kCellWidth - 9, bottom, "dropped", text);
}

// Each cell over the whole of its place; the ground where there is none.
void draw_cells(const ScreenView& view) {
  const int count = static_cast<int>(view.cells.size());
  for (int r = 0; r < kRowsShown; ++r) {
    for (int c = 0; c < kCellsPerRow; ++c) {
      // With top 2, r 1 and c 3 this is cell 15, drawn at column 61, row 6.
      const int index = (view.top + r) * kCellsPerRow + c;
      const int column = 1 + c * kCellWidth;
      const int row = 1 + r * kCellHeight;
      if (index < count)
        draw_cell(view.cells[static_cast<std::size_t>(index)], column, row, index == view.cursor);
      else
        fill(column, row, kCellWidth, kCellHeight, kGridGround);
    }
  }
}

std::uint8_t attribute_of(Message::Kind kind) {
  switch (kind) {
    case Message::Kind::Line:
      return kGridMessage;
    case Message::Kind::Notice:
      return kGridNotice;
    case Message::Kind::Error:
      return kGridError;
  }
  return kGridMessage;
}

void draw_keys(const std::vector<KeyHint>& keys) {
  put(1, kKeyRow, "", kGridKeyWords, kColumns - 1);
  int column = 2;
  for (const auto& [key, words] : keys) {
    put(column, kKeyRow, key, kGridKeyName);
    // One blank follows a key and two follow its words: "F1" at column 2 puts "Help" at 5 and the
    // next key at 11.
    column += static_cast<int>(key.size()) + 1;
    put(column, kKeyRow, words, kGridKeyWords);
    column += static_cast<int>(words.size()) + 2;
  }
}

}  // namespace

int top_for(int cursor, int top, int count) {
  // Rounds up, so 18 cells make 5 rows and top can be at most 1. With the cursor on cell 17, in
  // row 4, a top of 0 becomes 1; without cells top is 0.
  const int rows = (count + kCellsPerRow - 1) / kCellsPerRow;
  const int row = cursor / kCellsPerRow;
  top = std::clamp(top, 0, std::max(0, rows - kRowsShown));
  if (row < top) return row;
  if (row >= top + kRowsShown) return row - kRowsShown + 1;
  return top;
}

std::vector<std::string> broken_lines(const std::string& text, int width) {
  std::vector<std::string> lines;
  const std::string wrapped = wrap_words(words_of(text), width);
  std::size_t start = 0;
  // Only text ended by a newline becomes a line; a tail after the last newline would be left out.
  for (std::size_t end = wrapped.find('\n'); end != std::string::npos; end = wrapped.find('\n', start)) {
    lines.push_back(wrapped.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<Message> message_rows(const std::vector<Message>& messages, int rows, int width) {
  std::vector<Message> shown;
  // Goes from the newest message back, so that the oldest lose their place first; the lines are
  // gathered bottom up and reversed at the end.
  for (auto message = messages.rbegin(); message != messages.rend() && rows > 0; ++message) {
    std::vector<std::string> lines = broken_lines(message->text, width);
    if (lines.empty()) continue;
    // A cut message takes all the rows left, which ends the loop. At width 78 its last line keeps
    // at most 75 characters before the dots.
    if (static_cast<int>(lines.size()) > rows) {
      lines.resize(static_cast<std::size_t>(rows));
      std::string& last = lines.back();
      last = last.substr(0, std::min(last.size(), static_cast<std::size_t>(width - 3))) + kCut;
    }
    rows -= static_cast<int>(lines.size());
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) shown.push_back({message->kind, *line});
  }
  std::reverse(shown.begin(), shown.end());
  return shown;
}

void draw_screen(const ScreenView& view) {
  draw_cells(view);
  for (int r = 0; r < 2; ++r) put(1, kStatusRow + r, " " + view.status[r], kGridStatus, kColumns);
  // Progress takes the last message row, so the messages must be fitted into one row less.
  const int rows = view.progress ? kMessageRows - 1 : kMessageRows;
  fill(1, kMessageRow, kColumns, kMessageRows, kGridMessage);
  const std::vector<Message> shown = message_rows(view.messages, rows, kTextWidth);
  for (std::size_t r = 0; r < shown.size(); ++r)
    put(2, kMessageRow + static_cast<int>(r), shown[r].text, attribute_of(shown[r].kind));
  if (view.progress) put(2, kMessageRow + kMessageRows - 1, *view.progress, kGridNotice);
  draw_keys(view.keys);
}

void draw_help(const std::vector<KeyHint>& lines) {
  constexpr int kLeft = 1;
  constexpr int kWidth = kColumns;
  const int height = kKeyRow - 1;
  constexpr int top = 1;
  fill(kLeft + 1, top + 1, kWidth - 2, height - 2, kHelpText);
  draw_box('D', 'D', kLeft, static_cast<std::uint8_t>(top), kWidth, static_cast<std::uint8_t>(height), kGridCell);
  put(kLeft + 2, top, " The keys of the evolving session ", kGridKeyName);
  put(kLeft + 2, top + height - 1, " Any key goes back ", kGridKeyName);
  std::size_t longest = 0;
  for (const auto& [key, words] : lines) longest = std::max(longest, key.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Rows start at 3 and are not limited here: 21 lines reach row 23, the last above the bottom
    // border.
    const int row = top + 2 + static_cast<int>(i);
    put(kLeft + 2, row, lines[i].first, kGridKeyName);
    // Words line up two blanks after the longest key, and the width ends them at column 78, inside
    // the frame.
    put(kLeft + 4 + static_cast<int>(longest), row, lines[i].second, kHelpText, kWidth - 6 - static_cast<int>(longest));
  }
}

int draw_prompt(const std::string& prompt, const std::string& after, int field_width, std::uint8_t field) {
  put(1, kEntryRow, "", kGridMessage, kColumns);
  put(2, kEntryRow, prompt, kGridKeyName);
  const int column = 3 + static_cast<int>(prompt.size());
  put(column, kEntryRow, "", field, field_width);
  put(column + field_width + 2, kEntryRow, after, kGridKeyWords);
  return column;
}

}  // namespace evolve_screen
