// The single-line field editor. The text is edited inside the caller's
// buffer in counted form: byte 0 holds the length n, bytes 1..n the
// characters. Keys come from DOS direct console input; painting goes through
// the BIOS, one cell at a time, and covers only what an edit changed.
#include <cstring>

#include "keyboard/keyboard.h"
#include "platform/pc.h"
#include "toolkit/toolkit.h"

namespace {

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBlank = ' ';

constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kCtrlLeft = 115;
constexpr std::uint8_t kCtrlRight = 116;
constexpr std::uint8_t kDelete = 83;

enum class CaseMode { AsTyped, Upper, Lower };

// Status values left in error_code.
constexpr std::uint8_t kDone = 0;
constexpr std::uint8_t kTooLong = 1;
constexpr std::uint8_t kExitKey = 2;

// Length of the text, looking at no more than limit + 1 bytes: a result of
// limit + 1 means the text is longer than limit.
int bounded_length(const char* text, int limit) {
  int n = 0;
  while (n <= limit && text[n] != '\0') ++n;
  return n;
}

CaseMode case_mode_of(std::uint8_t mode) {
  if (mode == 'U' || mode == 'u') return CaseMode::Upper;
  if (mode == 'L' || mode == 'l') return CaseMode::Lower;
  return CaseMode::AsTyped;
}

std::uint8_t apply_case(std::uint8_t ch, CaseMode mode) {
  if (mode == CaseMode::Upper && ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 'a' + 'A');
  if (mode == CaseMode::Lower && ch >= 'A' && ch <= 'Z') return static_cast<std::uint8_t>(ch - 'A' + 'a');
  return ch;
}

// The editing state of one call.
class LineEditor {
 public:
  LineEditor(char* buffer, std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t width,
             int length)
      : text_(reinterpret_cast<std::uint8_t*>(buffer)),
        first_column_(column),
        row_(row),
        attribute_(attribute),
        width_(width),
        bell_(beep_on != 0) {
    // Into the counted form: the text moves one byte up behind its length.
    std::memmove(text_ + 1, text_, static_cast<std::size_t>(length));
    text_[0] = static_cast<std::uint8_t>(length);
  }

  // Back to a NUL-terminated string, also when a key read fails.
  ~LineEditor() {
    const int n = length();
    std::memmove(text_, text_ + 1, static_cast<std::size_t>(n));
    text_[n] = '\0';
  }

  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  void set_exit_key(std::uint8_t key, std::uint8_t kind) {
    if (kind != 0) {
      exit_character_ = key;
    } else {
      exit_code_ = key;
    }
  }
  void set_case_mode(std::uint8_t mode) { case_mode_ = case_mode_of(mode); }
  void set_cursor_index(int index) { cursor_ = index; }

  // Runs the key loop; returns the status.
  std::uint8_t run() {
    place_cursor();
    for (;;) {
      const std::uint8_t code = platform::pc().dos_direct_input();
      const bool finished = code == 0 ? extended_key(platform::pc().dos_direct_input()) : ordinary_key(code);
      if (finished) return status_;
    }
  }

 private:
  int length() const { return text_[0]; }
  void set_length(int n) { text_[0] = static_cast<std::uint8_t>(n); }
  int last_column() const { return first_column_ + width_ - 1; }
  int cursor_column() const { return first_column_ + cursor_ - 1; }
  bool on_first_column() const { return cursor_ == 1; }
  bool on_last_column() const { return cursor_column() == last_column(); }
  bool after_text() const { return cursor_ == length() + 1; }
  bool blank_at(int index) const { return text_[index] == kBlank; }

  void move_bios_cursor(int column) const {
    platform::pc().int10_set_cursor_position(0, static_cast<std::uint8_t>(row_ - 1),
                                             static_cast<std::uint8_t>(column - 1));
  }
  void place_cursor() const { move_bios_cursor(cursor_column()); }
  void paint(int column, std::uint8_t ch) const {
    move_bios_cursor(column);
    platform::pc().int10_write_char_attr(0, ch, attribute_, 1);
  }

  void refuse() const {
    if (bell_) platform::pc().dos_display_output(kBell);
  }

  // Repaints count characters from text index first on, then the blank a
  // deletion asked for.
  void repaint(int first, int count) {
    for (int i = first; i < first + count; ++i) paint(first_column_ + i - 1, text_[i]);
    if (blank_after_) {
      paint(first_column_ + first + count - 1, kBlank);
      blank_after_ = false;
    }
    place_cursor();
  }

  bool finish(std::uint8_t status) {
    status_ = status;
    return true;
  }

  // Handles an ordinary key; true when editing ends.
  bool ordinary_key(std::uint8_t typed) {
    if (exit_character_ != 0 && typed == exit_character_) return finish(kExitKey);
    const std::uint8_t ch = apply_case(typed, case_mode_);
    if (ch == kEnter) return finish(kDone);
    if (ch == kBackspace) {
      backspace();
    } else if (ch < 32) {
      refuse();
    } else {
      insert(ch);
    }
    return false;
  }

  // Handles an extended key; true when editing ends.
  bool extended_key(std::uint8_t code) {
    if (exit_code_ != 0 && code == exit_code_) return finish(kExitKey);
    switch (code) {
      case kLeft:
        move_left();
        break;
      case kRight:
        move_right();
        break;
      case kCtrlLeft:
        word_left();
        break;
      case kCtrlRight:
        word_right();
        break;
      case kDelete:
        if (after_text()) {
          refuse();
        } else {
          delete_at_cursor();
        }
        break;
      default:
        break;  // other extended keys have no meaning here
    }
    return false;
  }

  void insert(std::uint8_t ch) {
    const int n = length();
    if (n == width_) {
      refuse();
      return;
    }
    const int at = cursor_;
    std::memmove(text_ + at + 1, text_ + at, static_cast<std::size_t>(n - at + 1));
    text_[at] = ch;
    set_length(n + 1);
    if (!on_last_column()) ++cursor_;
    repaint(at, n + 1 - at + 1);
  }

  void delete_at_cursor() {
    const int n = length();
    std::memmove(text_ + cursor_, text_ + cursor_ + 1, static_cast<std::size_t>(n - cursor_));
    set_length(n - 1);
    blank_after_ = true;
    repaint(cursor_, n - 1 - cursor_ + 1);
  }

  void backspace() {
    if (on_first_column()) {
      refuse();
      return;
    }
    --cursor_;
    delete_at_cursor();
  }

  void move_left() {
    if (on_first_column()) {
      refuse();
      return;
    }
    --cursor_;
    place_cursor();
  }

  void move_right() {
    if (on_last_column() || after_text()) {
      refuse();
      return;
    }
    ++cursor_;
    place_cursor();
  }

  // To the first character of the word before the cursor.
  void word_left() {
    if (on_first_column()) {
      refuse();
      return;
    }
    int i = cursor_ - 1;
    while (i >= 1 && blank_at(i)) --i;
    while (i >= 1 && !blank_at(i)) --i;
    cursor_ = i + 1;
    place_cursor();
  }

  // To the blank just after the word at or after the cursor.
  void word_right() {
    if (on_last_column() || after_text()) {
      refuse();
      return;
    }
    const int n = length();
    int i = cursor_ + 1;
    if (blank_at(cursor_)) {
      while (i <= n && blank_at(i)) ++i;
    }
    while (i <= n && !blank_at(i)) ++i;
    if (i > n) i = n == width_ ? n : n + 1;
    cursor_ = i;
    place_cursor();
  }

  std::uint8_t* text_;
  int first_column_;
  int row_;
  std::uint8_t attribute_;
  int width_;
  bool bell_;
  int cursor_ = 1;
  std::uint8_t exit_character_ = 0;
  std::uint8_t exit_code_ = 0;
  CaseMode case_mode_ = CaseMode::AsTyped;
  bool blank_after_ = false;
  std::uint8_t status_ = kDone;
};

}  // namespace

void edit_line(char* buffer, std::uint8_t column, std::uint8_t row, std::uint8_t attribute,
               std::uint8_t width, std::uint8_t start_index, std::uint8_t exit_key, std::uint8_t exit_kind,
               std::uint8_t case_mode) {
  error_code = kDone;
  if (row == 0 || column == 0 || width == 0) return;

  // The text is measured before anything moves: a text longer than the
  // field is left as it is.
  const int n = bounded_length(buffer, width);
  if (n > width) {
    error_code = kTooLong;
    return;
  }
  int cursor = start_index + 1;
  if (cursor > n + 1) cursor = n + 1;
  if (cursor > width) return;  // the cursor would start beyond the field

  LineEditor editor(buffer, column, row, attribute, width, n);
  editor.set_exit_key(exit_key, exit_kind);
  editor.set_case_mode(case_mode);
  editor.set_cursor_index(cursor);
  error_code = editor.run();
}
