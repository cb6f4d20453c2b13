// The PC this program was made for, as a small emulated machine: 80x25 text
// video memory, the BIOS video and keyboard services, the DOS console calls
// and an ANSI console driver behind standard output. Every screen effect lands
// in the one video memory; a Backend shows it (a terminal) or keeps it for
// tests (headless) and supplies the keys.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr std::uint16_t kTextSegment = 0xB800;
constexpr std::size_t kVideoBytes = kColumns * kRows * 2;
constexpr std::uint16_t kStatusPort = 0x3DA;
// What reached standard output is kept for readers (tests) up to this many
// of its last bytes, far more than any one screen prints; older bytes are
// dropped, so that a long session keeps a bounded amount.
constexpr std::size_t kStdoutKept = 64 * 1024;

// A key as the PC keyboard service delivers it: an ordinary key has its
// character code in ch; an extended key has ch 0 and its code in scan.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const Key&, const Key&) = default;
};

// Extended key codes (the scan codes the PC reports after a 0).
namespace scan {
constexpr std::uint8_t ShiftTab = 15;
constexpr std::uint8_t F1 = 59;
constexpr std::uint8_t F10 = 68;
constexpr std::uint8_t Home = 71;
constexpr std::uint8_t Up = 72;
constexpr std::uint8_t PgUp = 73;
constexpr std::uint8_t Left = 75;
constexpr std::uint8_t Right = 77;
constexpr std::uint8_t End = 79;
constexpr std::uint8_t Down = 80;
constexpr std::uint8_t PgDn = 81;
constexpr std::uint8_t Insert = 82;
constexpr std::uint8_t Delete = 83;
constexpr std::uint8_t CtrlLeft = 115;
constexpr std::uint8_t CtrlRight = 116;
}  // namespace scan

constexpr Key ordinary(std::uint8_t ch) {
  return Key{ch, 0};
}
constexpr Key extended(std::uint8_t code) {
  return Key{0, code};
}

// Thrown by a headless backend when its key script has run out: the run
// stops there and the machine's state stays readable.
struct KeysExhausted : std::runtime_error {
  KeysExhausted() : std::runtime_error("key script exhausted") {}
};

// Thrown by every key read that hands out Ctrl+C (code 3) while the machine
// is told to end on it: the user asks to end the program.
struct EndRequested : std::runtime_error {
  EndRequested() : std::runtime_error("Ctrl+C pressed") {}
};

constexpr std::uint8_t kCtrlC = 3;

// Thrown by a key wait of a terminal that watches a stop descriptor for its
// caller (TerminalOptions in terminal.h), once that descriptor is readable:
// the caller has been asked to stop and answers it.
struct StopAsked : std::runtime_error {
  StopAsked() : std::runtime_error("a stop was asked for") {}
};

class Pc;

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the machine's screen (where there is one to show) and waits for
  // the next key.
  virtual Key wait_key(const Pc& pc) = 0;
  // Shows the machine's screen now, without waiting (a transfer's progress).
  virtual void show(const Pc&) {}
  // Sounds the bell.
  virtual void bell() {}
};

struct CursorInfo {
  int column = 0;  // 0-based, as the BIOS reports it
  int row = 0;
  std::uint8_t start_line = 0;
  std::uint8_t end_line = 0;
};

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Pc {
 public:
  explicit Pc(std::unique_ptr<Backend> backend);

  // ---- Text video memory (segment B800h) and the adapter's status port.
  // Stores outside the first display page are dropped.
  void store_word(std::uint16_t segment, std::size_t offset, std::uint16_t word);
  std::uint8_t in(std::uint16_t port);
  void disable_interrupts() { interrupts_enabled_ = false; }
  void enable_interrupts() { interrupts_enabled_ = true; }
  bool interrupts_enabled() const { return interrupts_enabled_; }

  // ---- BIOS video service, interrupt 10h. Rows and columns are 0-based.
  void int10_set_cursor_shape(std::uint8_t start, std::uint8_t end);  // 01h
  void int10_set_cursor_position(std::uint8_t page, std::uint8_t row,
                                 std::uint8_t column);    // 02h
  CursorInfo int10_read_cursor(std::uint8_t page) const;  // 03h
  Cell int10_read_char_attr(std::uint8_t page) const;     // 08h
  void int10_write_char_attr(std::uint8_t page, std::uint8_t ch, std::uint8_t attr,
                             int count);  // 09h

  // ---- BIOS keyboard service, interrupt 16h function 00h.
  Key int16_read_key();
  // The screen shown now, where there is one to show, without a key wait.
  void show() { backend_->show(*this); }

  // ---- DOS console calls.
  std::uint8_t dos_direct_input();           // 07h: one code, no echo; extended keys as 0 then the code
  void dos_display_output(std::uint8_t ch);  // 02h
  // A buffered standard-input read of one character: echoes what is typed
  // until Enter, as the console does, and returns the first character of
  // the line ('\n' for an empty line).
  int read_stdin_char();

  // ---- Standard output, through the ANSI console driver.
  void write_stdout(std::string_view bytes);

  // ---- What a user (or a test) sees.
  Cell cell(int column, int row) const;  // 1-based, as the toolkit counts
  const std::array<std::uint8_t, kVideoBytes>& video() const { return video_; }
  int cursor_column() const { return cursor_column_ + 1; }  // 1-based
  int cursor_row() const { return cursor_row_ + 1; }
  std::uint8_t cursor_start_line() const { return cursor_start_; }
  std::uint8_t cursor_end_line() const { return cursor_end_; }
  bool cursor_visible() const;
  std::uint8_t console_attribute() const { return attribute_; }
  // Standard output since it was last taken or cleared: all of it, or at
  // least its last kStdoutKept bytes.
  const std::string& stdout_bytes() const { return stdout_; }
  std::string take_stdout();
  void clear_stdout() { stdout_.clear(); }
  int bells() const { return bells_; }
  Backend& backend() { return *backend_; }

  // Whether Ctrl+C ends: off, it is a key like any other; on, every key
  // read throws EndRequested for it instead of handing it out.
  void set_end_on_ctrl_c(bool on) { end_on_ctrl_c_ = on; }

 private:
  void put_cell(int column, int row, std::uint8_t ch, std::uint8_t attr);
  void console_char(std::uint8_t ch);
  void console_control(std::uint8_t ch);
  void apply_csi(char final_byte);
  void apply_sgr(int code);
  void scroll_up();
  void ring();
  Key next_key();
  void keep_stdout(std::string_view bytes);

  std::unique_ptr<Backend> backend_;
  std::array<std::uint8_t, kVideoBytes> video_{};
  bool interrupts_enabled_ = true;
  std::uint8_t retrace_ = 0;

  int cursor_column_ = 0;
  int cursor_row_ = 0;
  std::uint8_t cursor_start_ = 6;
  std::uint8_t cursor_end_ = 7;

  // ANSI driver.
  std::uint8_t attribute_ = 0x07;
  enum class Escape { None, Esc, Csi } escape_ = Escape::None;
  std::string csi_;

  std::optional<std::uint8_t> pending_scan_;
  bool end_on_ctrl_c_ = false;
  std::string stdout_;  // never more than 2 * kStdoutKept bytes
  int bells_ = 0;
};

// The machine the program runs on. Exactly one is installed at a time.
Pc& pc();
void install(Pc* machine);

// Installs a machine for the lifetime of the object and removes it again.
class ScopedPc {
 public:
  explicit ScopedPc(std::unique_ptr<Backend> backend);
  ~ScopedPc();
  ScopedPc(const ScopedPc&) = delete;
  ScopedPc& operator=(const ScopedPc&) = delete;
  Pc& operator*() { return pc_; }
  Pc* operator->() { return &pc_; }

 private:
  Pc pc_;
  Pc* previous_;
};

// printf to the machine's standard output.
void con_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void con_puts(std::string_view text);

}  // namespace platform
