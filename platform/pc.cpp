/*
 * Runs the emulated machine on one array of character and attribute bytes and one cursor, shared
 * by the BIOS calls and the console. Console output goes through write_stdout, which keeps a copy,
 * follows escape sequences byte by byte and draws the rest at the cursor. Keys come from the
 * backend through next_key. The con_ functions reach the machine through the installed pointer, so
 * a machine must be installed before they are called.
 */
#include "platform/pc.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace platform {

namespace {

// Not owned: whoever installs a machine keeps it alive while it is installed.
Pc* current = nullptr;

// ANSI colour numbers (black, red, green, yellow, blue, magenta, cyan, white)
// in the PC's own colour order (black, blue, green, cyan, red, magenta, brown, grey).
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kBlinkBit = 0x80;
constexpr std::uint8_t kBrightBit = 0x08;

}  // namespace

Pc::Pc(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {
  stdout_.reserve(2 * kStdoutKept);  // all it will ever hold: no growth later
  for (std::size_t i = 0; i < kVideoBytes; i += 2) {
    video_[i] = ' ';
    video_[i + 1] = 0x07;
  }
}

// ---------------------------------------------------------------- video memory

void Pc::store_word(std::uint16_t segment, std::size_t offset, std::uint16_t word) {
  // A word fills one whole cell, so odd offsets are dropped too; the last one accepted is 3998.
  // The low byte is the character: 0x1F41 stores 'A' (0x41) with attribute 0x1F.
  if (segment != kTextSegment || offset + 1 >= kVideoBytes || offset % 2 != 0) return;
  video_[offset] = static_cast<std::uint8_t>(word & 0xFF);
  video_[offset + 1] = static_cast<std::uint8_t>(word >> 8);
}

std::uint8_t Pc::in(std::uint16_t port) {
  if (port != kStatusPort) return 0xFF;
  // The emulated adapter is always between retraces and in one, in turn,
  // so that code waiting for either edge moves on.
  retrace_ ^= 1;
  return retrace_;
}

// Counts from 0, unlike cell(), which counts from 1. Places off the screen are dropped, and
// callers such as int10_write_char_attr rely on that.
void Pc::put_cell(int column, int row, std::uint8_t ch, std::uint8_t attr) {
  if (column < 0 || column >= kColumns || row < 0 || row >= kRows) return;
  const std::size_t offset = static_cast<std::size_t>(row * kColumns + column) * 2;
  video_[offset] = ch;
  video_[offset + 1] = attr;
}

Cell Pc::cell(int column, int row) const {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return Cell{0, 0};
  const std::size_t offset = static_cast<std::size_t>((row - 1) * kColumns + (column - 1)) * 2;
  return Cell{video_[offset], video_[offset + 1]};
}

// ---------------------------------------------------------------- BIOS video

void Pc::int10_set_cursor_shape(std::uint8_t start, std::uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
}

void Pc::int10_set_cursor_position(std::uint8_t page, std::uint8_t row, std::uint8_t column) {
  if (page != 0) return;  // only the first display page exists
  // Stored without a range check: while the cursor is off the screen, put_cell drops what is
  // written at it and cell() reads Cell{0, 0}.
  cursor_row_ = row;
  cursor_column_ = column;
}

CursorInfo Pc::int10_read_cursor(std::uint8_t /*page*/) const {
  return CursorInfo{cursor_column_, cursor_row_, cursor_start_, cursor_end_};
}

Cell Pc::int10_read_char_attr(std::uint8_t page) const {
  if (page != 0) return Cell{' ', 0x07};
  return cell(cursor_column_ + 1, cursor_row_ + 1);
}

void Pc::int10_write_char_attr(std::uint8_t page, std::uint8_t ch, std::uint8_t attr, int count) {
  if (page != 0) return;
  // Writes from the cursor on, row after row, without moving the cursor.
  int column = cursor_column_;
  int row = cursor_row_;
  // From column 78 a count of 5 fills columns 78 and 79, then 0 to 2 of the next row. What runs
  // past the last row is dropped, without scrolling.
  for (int i = 0; i < count; ++i) {
    put_cell(column, row, ch, attr);
    if (++column >= kColumns) {
      column = 0;
      ++row;
    }
  }
}

bool Pc::cursor_visible() const {
  return cursor_start_ <= cursor_end_ && (cursor_start_ & 0x20) == 0;
}

// ---------------------------------------------------------------- keyboard

// The one place every key read gets its key from.
Key Pc::next_key() {
  const Key key = backend_->wait_key(*this);
  // The Ctrl+C has already been taken from the backend here, so a caller that catches the
  // exception does not meet it again.
  if (end_on_ctrl_c_ && key == ordinary(kCtrlC)) throw EndRequested();
  return key;
}

Key Pc::int16_read_key() {
  return next_key();
}

std::uint8_t Pc::dos_direct_input() {
  // The second half of an extended key, handed out without waiting: for Up, one call returns 0 and
  // the next returns 72. int16_read_key does not look at pending_scan_.
  if (pending_scan_) {
    const std::uint8_t code = *pending_scan_;
    pending_scan_.reset();
    return code;
  }
  const Key key = next_key();
  if (key.ch == 0) {
    pending_scan_ = key.scan;
    return 0;
  }
  return key.ch;
}

int Pc::read_stdin_char() {
  std::string line;
  for (;;) {
    const Key key = next_key();
    if (key.ch == 0) continue;  // function and cursor keys have no place in a line
    if (key.ch == '\r') {
      write_stdout("\n");
      // Only the first character survives; the rest of the line is discarded, so "yes" gives 'y'.
      // The cast keeps codes from 128 up positive.
      return line.empty() ? '\n' : static_cast<unsigned char>(line.front());
    }
    if (key.ch == 8) {
      if (!line.empty()) {
        line.pop_back();
        // Code 8 only moves the cursor, so the blank in between is what erases the character.
        write_stdout("\b \b");
      }
      continue;
    }
    if (key.ch < 32) continue;
    line.push_back(static_cast<char>(key.ch));
    write_stdout(std::string_view(line).substr(line.size() - 1));
  }
}

void Pc::dos_display_output(std::uint8_t ch) {
  const char byte = static_cast<char>(ch);
  write_stdout(std::string_view(&byte, 1));
}

// ---------------------------------------------------------------- ANSI console driver

std::string Pc::take_stdout() {
  std::string taken(stdout_);
  stdout_.clear();
  return taken;
}

// Keeps the output for readers within twice kStdoutKept bytes: when it would
// grow past that, the oldest bytes go, down to the last kStdoutKept.
void Pc::keep_stdout(std::string_view bytes) {
  if (bytes.size() >= kStdoutKept) {
    stdout_.assign(bytes.substr(bytes.size() - kStdoutKept));
    return;
  }
  // With 130000 bytes held and 2000 coming, 66464 are erased and 63536 stay, which makes 65536
  // after the append. The new bytes are fewer than kStdoutKept here, so the count erased stays
  // below the size held.
  if (stdout_.size() + bytes.size() > 2 * kStdoutKept)
    stdout_.erase(0, stdout_.size() + bytes.size() - kStdoutKept);
  stdout_.append(bytes);
}

void Pc::write_stdout(std::string_view bytes) {
  keep_stdout(bytes);
  // escape_ and csi_ outlive the call, so a sequence may be split over several writes.
  for (const char byte : bytes) {
    const auto ch = static_cast<std::uint8_t>(byte);
    switch (escape_) {
      case Escape::None:
        if (ch == 27) {
          escape_ = Escape::Esc;
        } else {
          console_char(ch);
        }
        break;
      case Escape::Esc:
        if (ch == '[') {
          escape_ = Escape::Csi;
          csi_.clear();
        } else {
          // Not a sequence this driver follows: the Esc is dropped and the byte after it is
          // printed.
          escape_ = Escape::None;
          console_char(ch);
        }
        break;
      case Escape::Csi:
        if (ch >= 0x40 && ch <= 0x7E) {
          escape_ = Escape::None;
          apply_csi(static_cast<char>(ch));
        } else if (csi_.size() < 64) {
          csi_.push_back(static_cast<char>(ch));
        }
        break;
    }
  }
}

void Pc::console_char(std::uint8_t ch) {
  if (ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 13) {
    console_control(ch);
    return;
  }
  put_cell(cursor_column_, cursor_row_, ch, attribute_);
  // The wrap comes at once, not with the next character: filling the last cell of the bottom row
  // already scrolls the screen.
  if (++cursor_column_ >= kColumns) {
    cursor_column_ = 0;
    if (++cursor_row_ >= kRows) {
      scroll_up();
      cursor_row_ = kRows - 1;
    }
  }
}

void Pc::console_control(std::uint8_t ch) {
  switch (ch) {
    case 7:
      ring();
      break;
    case 8:
      if (cursor_column_ > 0) --cursor_column_;
      break;
    case 9:
      // Writes at least one space, so a tab at column 8 goes on to 16. At the right edge
      // console_char wraps to column 0, which also ends the loop.
      do {
        console_char(' ');
      } while (cursor_column_ % 8 != 0);
      break;
    case 10:  // text-mode output: a line end goes to the start of the next row
      cursor_column_ = 0;
      if (++cursor_row_ >= kRows) {
        scroll_up();
        cursor_row_ = kRows - 1;
      }
      break;
    case 13:
      cursor_column_ = 0;
      break;
    default:
      break;
  }
}

void Pc::apply_csi(char final_byte) {
  std::vector<int> params;
  int value = 0;
  bool have = false;
  for (const char c : csi_) {
    if (c >= '0' && c <= '9') {
      // Stops taking digits once the value has five of them, which keeps a long run from
      // overflowing the int.
      if (value < 10000) value = value * 10 + (c - '0');
      have = true;
    } else if (c == ';') {
      params.push_back(have ? value : 0);
      value = 0;
      have = false;
    }
  }
  // The last parameter has no ';' after it. This also means params is not empty below: a bare "m"
  // gives a single 0, which resets the colours.
  params.push_back(have ? value : 0);

  switch (final_byte) {
    case 'm':
      for (const int code : params) apply_sgr(code);
      break;
    case 'J':
      if (params.front() == 2) {
        for (int row = 0; row < kRows; ++row)
          for (int column = 0; column < kColumns; ++column) put_cell(column, row, ' ', attribute_);
        cursor_column_ = 0;
        cursor_row_ = 0;
      }
      break;
    case 'H':
    case 'f': {
      // Missing or zero counts as 1, and too large a number stops at the edge: "30;5" puts the
      // cursor at row 24, column 4, counted from 0.
      const int row = params.size() > 0 && params[0] > 0 ? params[0] : 1;
      const int column = params.size() > 1 && params[1] > 0 ? params[1] : 1;
      cursor_row_ = row > kRows ? kRows - 1 : row - 1;
      cursor_column_ = column > kColumns ? kColumns - 1 : column - 1;
      break;
    }
    default:
      break;  // the console driver knows no other sequence that the program sends
  }
}

// Each code changes only its own bits, so the codes add up: from 0x07, code 1 gives 0x0F, 31 then
// gives 0x0C and 44 gives 0x1C. Only 0 takes brightness and blink away again.
void Pc::apply_sgr(int code) {
  if (code == 0) {
    attribute_ = 0x07;
  } else if (code == 1) {
    attribute_ |= kBrightBit;
  } else if (code == 5) {
    attribute_ |= kBlinkBit;
  } else if (code >= 30 && code <= 37) {
    attribute_ = static_cast<std::uint8_t>((attribute_ & 0xF8) | kAnsiToPc[code - 30]);
  } else if (code >= 40 && code <= 47) {
    attribute_ = static_cast<std::uint8_t>((attribute_ & 0x8F) | (kAnsiToPc[code - 40] << 4));
  }
}

void Pc::scroll_up() {
  // Goes from the top down, so that each row is copied before it is overwritten. The cursor is
  // left to the caller.
  for (int row = 1; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const Cell c = cell(column + 1, row + 1);
      put_cell(column, row - 1, c.ch, c.attr);
    }
  for (int column = 0; column < kColumns; ++column) put_cell(column, kRows - 1, ' ', attribute_);
}

void Pc::ring() {
  ++bells_;
  backend_->bell();
}

// ---------------------------------------------------------------- the installed machine

Pc& pc() {
  if (current == nullptr) throw std::logic_error("no PC installed");
  return *current;
}

void install(Pc* machine) {
  current = machine;
}

// previous_ takes the old pointer before the body replaces it, so scopes can nest, provided they
// end in the reverse order of their creation.
ScopedPc::ScopedPc(std::unique_ptr<Backend> backend) : pc_(std::move(backend)), previous_(current) {
  current = &pc_;
}

ScopedPc::~ScopedPc() {
  current = previous_;
}

void con_printf(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // Negative is a formatting error and 0 is empty output; neither writes anything.
  if (n <= 0) return;
  // vsnprintf returns the length the full text would have had, so a text of 600 bytes is cut to
  // the 511 that fit before the terminator.
  const std::size_t length =
      static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1;
  pc().write_stdout(std::string_view(buffer, length));
}

void con_puts(std::string_view text) {
  pc().write_stdout(text);
}

}  // namespace platform
