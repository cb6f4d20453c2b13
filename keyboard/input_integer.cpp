// The right-aligned integer entry field: each character typed appears at the
// field's column and the earlier ones move one cell to the left, as on a
// pocket calculator. Keys come from the BIOS keyboard service; the shown
// characters are moved by reading each cell back and writing it beside.
//
// The characters are kept in the buffer as a NUL-terminated string all the
// time, with their count in a local: a minus sign and 255 digits make 256
// characters, one more than a count byte holds.
#include "keyboard/keyboard.h"
#include "platform/pc.h"
#include "toolkit/toolkit.h"

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kMinus = '-';
constexpr std::uint8_t kDelete = 83;
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBlank = ' ';

class IntegerEntry {
 public:
  IntegerEntry(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t digits,
               char* buffer)
      : column_(column), row_(row), attribute_(attribute), digits_(digits), limit_(digits), text_(buffer) {}

  void run() {
    place_cursor(column_);
    for (;;) {
      const platform::Key key = platform::pc().int16_read_key();
      if (key.ch == 0) {
        if (key.scan == kDelete) remove_newest();
        continue;  // other extended keys are ignored
      }
      switch (key.ch) {
        case kBackspace:
          remove_newest();
          break;
        case kEnter:
          return;
        case kMinus:
          if (count_ == 0) {
            ++limit_;
            accept(kMinus);
          }
          break;
        default:
          if (key.ch >= '0' && key.ch <= '9') {
            if (count_ < limit_) {
              accept(key.ch);
            } else {
              refuse();
            }
          }
          break;
      }
    }
  }

 private:
  void place_cursor(int column) const {
    platform::pc().int10_set_cursor_position(0, static_cast<std::uint8_t>(row_ - 1),
                                             static_cast<std::uint8_t>(column - 1));
  }
  void write_here(std::uint8_t ch) const { platform::pc().int10_write_char_attr(0, ch, attribute_, 1); }

  // Fills the cell at column from the cell at source, both on the field's row.
  void copy_cell(int source, int column) const {
    if (source < 1 || column < 1) return;  // left of the screen: nothing to move
    place_cursor(source);
    const std::uint8_t ch = platform::pc().int10_read_char_attr(0).ch;
    place_cursor(column);
    write_here(ch);
  }

  void refuse() const {
    if (beep_on != 0) platform::pc().dos_display_output(kBell);
  }

  void accept(std::uint8_t ch) {
    text_[count_] = static_cast<char>(ch);
    ++count_;
    text_[count_] = '\0';
    for (int column = column_ - (count_ - 1); column < column_; ++column) copy_cell(column + 1, column);
    place_cursor(column_);
    write_here(ch);
  }

  void remove_newest() {
    if (count_ == 0) {
      refuse();
      return;
    }
    const int oldest_column = column_ - (count_ - 1);
    for (int column = column_; column > oldest_column; --column) copy_cell(column - 1, column);
    if (oldest_column >= 1) {
      place_cursor(oldest_column);
      write_here(kBlank);
    }
    place_cursor(column_);
    if (count_ == 1 && text_[0] == kMinus) limit_ = digits_;
    --count_;
    text_[count_] = '\0';
  }

  int column_;
  int row_;
  std::uint8_t attribute_;
  int digits_;
  int limit_;
  char* text_;
  int count_ = 0;
};

}  // namespace

void input_integer(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t digits,
                   char* buffer) {
  buffer[0] = '\0';
  if (digits == 0) return;
  IntegerEntry entry(column, row, attribute, digits, buffer);
  entry.run();
}
