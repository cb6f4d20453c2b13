// What the evolving session's screen shows, drawn into the PC's video
// memory: the candidates in cells of four a row (rows 1 to 20, scrolled
// when there are more than four rows), two status rows, two rows of the
// session's messages and the line of the keys. Drawing only: the face
// decides what is shown.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace evolve_screen {

constexpr int kCellsPerRow = 4;
constexpr int kCellWidth = 20;
constexpr int kCellHeight = 5;
constexpr int kRowsShown = 4;
constexpr int kOriginRows = kCellHeight - 2;
constexpr int kOriginWidth = kCellWidth - 2;
constexpr int kStatusRow = kRowsShown * kCellHeight + 1;  // 21 and 22
constexpr int kMessageRow = kStatusRow + 2;               // 23 and 24
constexpr int kMessageRows = 2;
constexpr int kEntryRow = kMessageRow + kMessageRows - 1;  // where a field is typed in
constexpr int kKeyRow = kMessageRow + kMessageRows;        // 25
constexpr int kTextWidth = 78;                             // a message's or a status row's

// A candidate as its cell shows it. Texts in code page 437.
struct CellView {
  int program = 0;
  std::string name;    // as the bank holds it
  std::vector<std::string> origin;  // how it was made, in the prompt's words, in the cell's rows
  std::optional<int> rank;
  bool dropped = false;
  std::optional<int> kept_at;
};

struct Message {
  enum class Kind { Line, Notice, Error };
  Kind kind = Kind::Line;
  std::string text;
};

// A key and what it does, for the key line.
using KeyHint = std::pair<std::string, std::string>;

struct ScreenView {
  std::vector<CellView> cells;
  int cursor = 0;  // the index of the cell under the cursor
  int top = 0;     // the first row of cells shown
  std::string status[2];
  std::vector<Message> messages;        // the last command's, oldest first
  std::optional<std::string> progress;  // a send's, on the last message row
  std::vector<KeyHint> keys;
};

// The first row of cells shown so that the cursor's row is, moving as
// little as it can from top.
int top_for(int cursor, int top, int count);

// The rows of the message area: the newest messages that fit, each from
// its start, broken between words; one that does not fit whole is cut,
// "..." at its end. Oldest first.
std::vector<Message> message_rows(const std::vector<Message>& messages, int rows, int width);

// text broken between words into lines of at most width columns.
std::vector<std::string> broken_lines(const std::string& text, int width);

// The whole screen.
void draw_screen(const ScreenView& view);
// The keys' screen, over the grid, with lines of key and what it does.
void draw_help(const std::vector<KeyHint>& lines);
// A prompt at the start of the entry row, the field after it cleared;
// returns the column the field begins at.
int draw_prompt(const std::string& prompt, const std::string& after, int field_width, std::uint8_t field);

}  // namespace evolve_screen
