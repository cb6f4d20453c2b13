// The real terminal as the PC's screen and keyboard. ncurses draws the video
// memory (and sends only what changed); the keys are read straight from
// standard input and decoded here, so that every byte the terminal sends
// counts and Ctrl+C is a key like any other.
#define NCURSES_WIDECHAR 1
#include "platform/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/keydecode.h"
#include "platform/leftover.h"

namespace platform {

namespace {

// ---------------------------------------------------------------- the terminal and its signals

// Signals that end the program: the terminal is restored first.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Signals the key wait hears of through a pipe: a new size, a continue after a stop.
constexpr int kWakeSignals[] = {SIGWINCH, SIGCONT};
// All of them, and the stop signal whose handler ncurses installs.
constexpr int kTouchedSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT,   SIGSEGV, SIGBUS,
                                   SIGFPE,  SIGILL, SIGABRT, SIGWINCH, SIGCONT, SIGTSTP};
constexpr std::size_t kTouched = sizeof kTouchedSignals / sizeof kTouchedSignals[0];

constexpr char kResized = 'W';
constexpr char kContinued = 'C';

// The bytes that give the terminal back, ready for a signal handler.
struct RestoreBytes {
  char bytes[512];
  std::size_t length;
};

// The one terminal the program runs on. A signal handler reads it, so it is
// complete before the handlers are installed and changed only with care.
struct TheTerminal {
  volatile std::sig_atomic_t active = 0;
  termios saved{};
  RestoreBytes restore[2]{};
  volatile std::sig_atomic_t restore_slot = 0;
  int wake[2] = {-1, -1};
  SCREEN* screen = nullptr;
  std::array<struct sigaction, kTouched> previous{};
};

TheTerminal the_terminal;

void write_all(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Only async-signal-safe calls.
void restore_from_signal() {
  if (the_terminal.active == 0) return;
  the_terminal.active = 0;
  const RestoreBytes& restore = the_terminal.restore[the_terminal.restore_slot];
  write_all(STDOUT_FILENO, restore.bytes, restore.length);
  tcsetattr(STDIN_FILENO, TCSANOW, &the_terminal.saved);
}

// Gives the terminal back, then lets the signal do what it does by default,
// so that the exit status tells which signal it was.
void on_ending_signal(int signal_number) {
  leftover::remove_now();  // a save cut short leaves no temporary file
  restore_from_signal();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal_number);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
}

void on_wake_signal(int signal_number) {
  const int saved_errno = errno;
  const char byte = signal_number == SIGWINCH ? kResized : kContinued;
  if (the_terminal.wake[1] >= 0) write_all(the_terminal.wake[1], &byte, 1);
  errno = saved_errno;
}

bool is_crash(int signal_number) {
  return signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
         signal_number == SIGILL || signal_number == SIGABRT;
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : kEndingSignals) sigaddset(&set, s);
  return set;
}

void remember_handlers() {
  for (std::size_t i = 0; i < kTouched; ++i)
    sigaction(kTouchedSignals[i], nullptr, &the_terminal.previous[i]);
}

const struct sigaction& previous_handler(int signal_number) {
  std::size_t i = 0;
  while (kTouchedSignals[i] != signal_number) ++i;
  return the_terminal.previous[i];
}

void install_handlers() {
  struct sigaction ending {};
  ending.sa_handler = on_ending_signal;
  ending.sa_mask = ending_signal_set();
  for (const int s : kEndingSignals) {
    // A hangup or quit the caller chose to ignore stays ignored.
    if (!is_crash(s) && previous_handler(s).sa_handler == SIG_IGN) continue;
    sigaction(s, &ending, nullptr);
  }
  struct sigaction wake {};
  wake.sa_handler = on_wake_signal;
  wake.sa_flags = SA_RESTART;
  sigemptyset(&wake.sa_mask);
  for (const int s : kWakeSignals) sigaction(s, &wake, nullptr);
}

void put_back_handlers() {
  for (std::size_t i = 0; i < kTouched; ++i)
    sigaction(kTouchedSignals[i], &the_terminal.previous[i], nullptr);
}

// A terminal string without its padding marks ("$<5>"): a signal handler
// writes these strings as they are.
std::string without_padding(const char* value) {
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      if (const char* end = std::strchr(p, '>'); end != nullptr) {
        p = end;
        continue;
      }
    }
    text.push_back(*p);
  }
  return text;
}

bool present_string(const char* value) {
  return value != nullptr && value != reinterpret_cast<char*>(-1);
}

// A capability string of the terminal description ("" where it has none).
std::string capability(const char* name) {
  const char* value = tigetstr(name);
  return present_string(value) ? without_padding(value) : std::string();
}

// A capability with two numbers filled in, such as a cursor position.
std::string capability(const char* name, int first, int second) {
  const char* value = tigetstr(name);
  if (!present_string(value)) return {};
  const char* filled = tiparm(value, first, second);
  return filled != nullptr ? without_padding(filled) : std::string();
}

// What a signal handler writes: normal colours, the whole screen as the
// scrolling region, the cursor shown on the last row, and out of the
// alternate screen.
void prepare_restore_bytes(int rows) {
  std::string bytes = capability("sgr0") + capability("op");
  if (rows > 0) bytes += capability("csr", 0, rows - 1) + capability("cup", rows - 1, 0);
  bytes += capability("cnorm") + capability("rmcup");
  const int slot = 1 - the_terminal.restore_slot;
  RestoreBytes& target = the_terminal.restore[slot];
  target.length = std::min(bytes.size(), sizeof target.bytes);
  std::memcpy(target.bytes, bytes.data(), target.length);
  the_terminal.restore_slot = slot;
}

// Raw keys: no line editing, no echo, no signals from the keyboard, no flow
// control, eight-bit bytes as they come. Output settings stay as ncurses set them.
void raw_keys() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

// ---------------------------------------------------------------- characters

// Box-drawing and a few other characters of code page 437, by the letter of
// the terminal's line-drawing set that stands for them (double lines as
// single ones).
struct LineDrawing {
  char letter;
  const char* codes;
};
constexpr LineDrawing kLineDrawing[] = {
    {'q', "\xC4\xCD"},
    {'x', "\xB3\xBA"},
    {'l', "\xDA\xC9\xD5\xD6"},
    {'k', "\xBF\xBB\xB8\xB7"},
    {'m', "\xC0\xC8\xD4\xD3"},
    {'j', "\xD9\xBC\xBE\xBD"},
    {'t', "\xC3\xCC\xC6\xC7"},
    {'u', "\xB4\xB9\xB5\xB6"},
    {'w', "\xC2\xCB\xD1\xD2"},
    {'v', "\xC1\xCA\xCF\xD0"},
    {'n', "\xC5\xCE\xD8\xD7"},
    {'h', "\xB0"},
    {'a', "\xB1\xB2"},
    {'0', "\xDB"},
    {'f', "\xF8"},
    {'g', "\xF1"},
    {'z', "\xF2"},
    {'y', "\xF3"},
    {'{', "\xE3"},
    {'}', "\x9C"},
    {'~', "\xF9\xFA\x07"},
    {'`', "\x04"},
    {'-', "\x18\x1E"},
    {'.', "\x19\x1F"},
    {'+', "\x1A\x10"},
    {',', "\x1B\x11"},
};

// Plain stand-ins for what a terminal can show in no other way: codes 0 to
// 31, then 128 to 255.
constexpr char kPlainLow[] = " oo*****#oooo***><|!PS-|^v><L-^v";
constexpr char kPlainHigh[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(sizeof kPlainLow == 33 && sizeof kPlainHigh == 129);

char line_drawing_letter(std::uint8_t code) {
  if (code == 0) return 0;
  for (const LineDrawing& entry : kLineDrawing)
    if (std::strchr(entry.codes, static_cast<char>(code)) != nullptr) return entry.letter;
  return 0;
}

char plain_stand_in(std::uint8_t code) {
  if (code < 32) return kPlainLow[code];
  if (code == 127) return '^';
  if (code >= 128) return kPlainHigh[code - 128];
  return static_cast<char>(code);
}

// Whether the locale's character set has the character, one column wide.
bool locale_shows(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return true;
  const auto wide = static_cast<wchar_t>(ch);
  if (wcwidth(wide) != 1) return false;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wide, &state) != static_cast<std::size_t>(-1);
}

struct Glyph {
  wchar_t ch;
  attr_t attrs;
};

Glyph glyph_of(std::uint8_t code) {
  const char32_t ch = cp437_to_unicode(code);
  if (locale_shows(ch)) return {static_cast<wchar_t>(ch), A_NORMAL};
  if (const char letter = line_drawing_letter(code); letter != 0) return {letter, A_ALTCHARSET};
  return {static_cast<wchar_t>(plain_stand_in(code)), A_NORMAL};
}

// ---------------------------------------------------------------- colours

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
Rgb xterm_colour(int index) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
}

int nearest_xterm_colour(Rgb colour) {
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

enum class Palette { None, Eight, Sixteen, Xterm256, Direct };

Palette palette_of_terminal() {
  if (!has_colors() || start_color() != OK || COLORS < 8) return Palette::None;
  if (tigetflag("RGB") > 0 && COLORS >= 0x1000000) return Palette::Direct;
  if (COLORS >= 256) return Palette::Xterm256;
  if (COLORS >= 16) return Palette::Sixteen;
  return Palette::Eight;
}

int terminal_colour(Palette palette, int pc_colour) {
  const Rgb rgb = kPcColours[pc_colour];
  switch (palette) {
    case Palette::Direct:
      return (rgb.r << 16) | (rgb.g << 8) | rgb.b;
    case Palette::Xterm256:
      return nearest_xterm_colour(rgb);
    case Palette::Sixteen:
      return kPcToAnsi[pc_colour & 7] + (pc_colour & 8);
    case Palette::Eight:
    case Palette::None:
      break;
  }
  return kPcToAnsi[pc_colour & 7];
}

// ---------------------------------------------------------------- keys from the description

struct KeyCapability {
  const char* name;
  Key key;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", extended(scan::Up)},        {"kcud1", extended(scan::Down)},
    {"kcub1", extended(scan::Left)},      {"kcuf1", extended(scan::Right)},
    {"khome", extended(scan::Home)},      {"kend", extended(scan::End)},
    {"kpp", extended(scan::PgUp)},        {"knp", extended(scan::PgDn)},
    {"kich1", extended(scan::Insert)},    {"kdch1", extended(scan::Delete)},
    {"kcbt", extended(scan::ShiftTab)},   {"kLFT5", extended(scan::CtrlLeft)},
    {"kRIT5", extended(scan::CtrlRight)}, {"kf1", extended(scan::F1)},
    {"kf2", extended(scan::F1 + 1)},      {"kf3", extended(scan::F1 + 2)},
    {"kf4", extended(scan::F1 + 3)},      {"kf5", extended(scan::F1 + 4)},
    {"kf6", extended(scan::F1 + 5)},      {"kf7", extended(scan::F1 + 6)},
    {"kf8", extended(scan::F1 + 7)},      {"kf9", extended(scan::F1 + 8)},
    {"kf10", extended(scan::F10)},
};

// Whether the terminal description of TERM can be read (defined at the end).
bool terminal_type_known();

// ---------------------------------------------------------------- the backend

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(bool utf8);
  ~TerminalBackend() override { restore_terminal(); }
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  Key wait_key(const Pc& pc) override;
  void bell() override {
    if (the_terminal.active != 0) beep();
  }

 private:
  struct Style {
    attr_t attrs;
    int pair;
  };

  static bool too_small() { return LINES < kRows || COLS < kColumns; }
  void present(const Pc& pc);
  void draw_screen(const Pc& pc);
  void draw_notice();
  void show_cursor(bool visible);
  cchar_t cell_of(std::uint8_t ch, std::uint8_t attr);
  Style style_of(std::uint8_t attr);
  int pair_of(int foreground, int background);

  void wait_for_input();
  void take_keys(const std::vector<Key>& keys);
  void take_wake_bytes();
  void follow_size();
  [[noreturn]] static void hang_up();

  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::array<Glyph, 256> glyphs_{};
  std::array<std::optional<Style>, 256> styles_{};
  std::map<std::pair<int, int>, int> pairs_;
  int next_pair_ = 1;
  Palette palette_;
  int cursor_shown_ = -1;
};

TerminalBackend::TerminalBackend(bool utf8) : palette_(palette_of_terminal()) {
  for (int code = 0; code < 256; ++code) glyphs_[code] = glyph_of(static_cast<std::uint8_t>(code));

  for (const KeyCapability& entry : kKeyCapabilities) {
    const std::string sequence = capability(entry.name);
    if (!sequence.empty()) decoder_.add_sequence(sequence, entry.key);
  }
  if (!utf8) {
    KeyDecoder::HighHalf high_half{};
    for (int byte = 128; byte < 256; ++byte) {
      const wint_t ch = btowc(byte);
      high_half[byte - 128] = ch == WEOF ? 0 : static_cast<char32_t>(ch);
    }
    decoder_.use_single_byte_charset(high_half);
  }
  follow_size();
}

Key TerminalBackend::wait_key(const Pc& pc) {
  if (the_terminal.active == 0) throw std::runtime_error("the terminal has been given back");
  for (;;) {
    present(pc);
    if (!keys_.empty() && !too_small()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    wait_for_input();
  }
}

void TerminalBackend::present(const Pc& pc) {
  if (too_small()) {
    draw_notice();
  } else {
    draw_screen(pc);
  }
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalBackend::draw_screen(const Pc& pc) {
  const auto& video = pc.video();
  std::array<cchar_t, kColumns> row{};
  const cchar_t blank = cell_of(' ', 0x07);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const std::size_t offset = static_cast<std::size_t>(r * kColumns + c) * 2;
      row[c] = cell_of(video[offset], video[offset + 1]);
    }
    mvwadd_wchnstr(stdscr, r, 0, row.data(), kColumns);
    if (COLS > kColumns) mvwhline_set(stdscr, r, kColumns, &blank, COLS - kColumns);
  }
  for (int r = kRows; r < LINES; ++r) mvwhline_set(stdscr, r, 0, &blank, COLS);

  const int row_at = std::clamp(pc.cursor_row(), 1, kRows) - 1;
  const int column_at = std::clamp(pc.cursor_column(), 1, kColumns) - 1;
  wmove(stdscr, row_at, column_at);
  show_cursor(pc.cursor_visible());
}

// The notice, broken into lines that fit and centred.
void TerminalBackend::draw_notice() {
  const std::string phrases[] = {"TIMBRALE needs a terminal of at least " + std::to_string(kColumns) + " x " +
                                     std::to_string(kRows) + ";",
                                 "this one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
                                 "Please enlarge it."};
  std::vector<std::string> lines;
  for (const std::string& phrase : phrases) {
    std::string line;
    std::size_t start = 0;
    while (start < phrase.size()) {
      std::size_t end = phrase.find(' ', start);
      if (end == std::string::npos) end = phrase.size();
      const std::string word = phrase.substr(start, end - start);
      if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > COLS) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      start = end + 1;
    }
    lines.push_back(line);
  }

  const Style style = style_of(0x07);
  const cchar_t blank = cell_of(' ', 0x07);
  for (int r = 0; r < LINES; ++r) mvwhline_set(stdscr, r, 0, &blank, COLS);
  int pair = style.pair;
  wattr_set(stdscr, style.attrs, static_cast<short>(pair), &pair);
  const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
    const int width = std::min(static_cast<int>(lines[i].size()), COLS);
    mvwaddnstr(stdscr, top + static_cast<int>(i), std::max(0, (COLS - width) / 2), lines[i].c_str(), width);
  }
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
  show_cursor(false);
}

void TerminalBackend::show_cursor(bool visible) {
  const int wanted = visible ? 1 : 0;
  if (wanted == cursor_shown_) return;
  curs_set(wanted);
  cursor_shown_ = wanted;
}

cchar_t TerminalBackend::cell_of(std::uint8_t ch, std::uint8_t attr) {
  const Glyph& glyph = glyphs_[ch];
  const Style style = style_of(attr);
  const wchar_t text[2] = {glyph.ch, L'\0'};
  int pair = style.pair;
  cchar_t cell{};
  setcchar(&cell, text, glyph.attrs | style.attrs, static_cast<short>(pair), &pair);
  return cell;
}

// The look of a PC attribute byte: foreground in bits 0 to 3, background in
// bits 4 to 6, blink in bit 7.
TerminalBackend::Style TerminalBackend::style_of(std::uint8_t attr) {
  if (styles_[attr]) return *styles_[attr];
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x07;
  Style style{(attr & 0x80) != 0 ? A_BLINK : A_NORMAL, 0};
  if (palette_ == Palette::None) {
    if (background != 0) style.attrs |= A_REVERSE;
    if ((foreground & 8) != 0) style.attrs |= A_BOLD;
  } else {
    if (palette_ == Palette::Eight && (foreground & 8) != 0) style.attrs |= A_BOLD;
    style.pair = pair_of(terminal_colour(palette_, foreground), terminal_colour(palette_, background));
  }
  styles_[attr] = style;
  return style;
}

// A colour pair of its own for each pair of terminal colours; the default
// pair (grey on black, as the PC starts) once the terminal has no more.
int TerminalBackend::pair_of(int foreground, int background) {
  const auto key = std::make_pair(foreground, background);
  if (const auto it = pairs_.find(key); it != pairs_.end()) return it->second;
  int pair = 0;
  if (next_pair_ < COLOR_PAIRS && init_extended_pair(next_pair_, foreground, background) == OK)
    pair = next_pair_++;
  pairs_.emplace(key, pair);
  return pair;
}

// Waits for bytes from the keyboard, a signal's byte on the wake pipe, or
// the end of the escape timeout.
void TerminalBackend::wait_for_input() {
  pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {the_terminal.wake[0], POLLIN, 0}};
  const int ready = poll(watched, 2, decoder_.waiting() ? kEscapeTimeoutMs : -1);
  if (ready < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    hang_up();
  }
  if (ready == 0) {
    take_keys(decoder_.timed_out());
    return;
  }
  if ((watched[1].revents & POLLIN) != 0) take_wake_bytes();
  if ((watched[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    char bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
      take_keys(decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n))));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      hang_up();
    }
  }
}

// Keys pressed while the screen is too small to show are not passed on.
void TerminalBackend::take_keys(const std::vector<Key>& keys) {
  if (too_small()) return;
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void TerminalBackend::take_wake_bytes() {
  char bytes[64];
  bool continued = false;
  ssize_t n;
  while ((n = read(the_terminal.wake[0], bytes, sizeof bytes)) > 0)
    for (ssize_t i = 0; i < n; ++i)
      if (bytes[i] == kContinued) continued = true;
  if (continued) {
    // Whoever had the terminal while the program was stopped may have
    // changed its modes and its screen.
    reset_prog_mode();
    cursor_shown_ = -1;
  }
  follow_size();
}

void TerminalBackend::follow_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
    prepare_restore_bytes(LINES);
  }
  clearok(curscr, TRUE);  // the next update draws everything anew
}

// The terminal has gone: give it back as far as it can be, and end as a
// hangup ends the program.
void TerminalBackend::hang_up() {
  restore_terminal();
  std::signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

}  // namespace

std::unique_ptr<Backend> open_terminal(std::string& why) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    why = "standard input and output must be a terminal";
    return nullptr;
  }
  if (the_terminal.active != 0) {
    why = "the terminal is already in use";
    return nullptr;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    why = "TERM is not set, so the kind of terminal is unknown";
    return nullptr;
  }
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (tcgetattr(STDIN_FILENO, &the_terminal.saved) != 0) {
    why = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  if (pipe2(the_terminal.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
    why = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }

  remember_handlers();
  SCREEN* screen = terminal_type_known() ? newterm(nullptr, stdout, stdin) : nullptr;
  if (screen == nullptr) {
    put_back_handlers();
    close(the_terminal.wake[0]);
    close(the_terminal.wake[1]);
    the_terminal.wake[0] = the_terminal.wake[1] = -1;
    why = std::string("unknown terminal type \"") + type + "\"";
    return nullptr;
  }
  the_terminal.screen = screen;
  raw();
  noecho();
  nonl();
  typeahead(-1);  // keys are read here; ncurses must not hold back output for them
  raw_keys();
  def_prog_mode();
  prepare_restore_bytes(LINES);
  the_terminal.active = 1;
  install_handlers();

  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(restore_terminal);
    at_exit_registered = true;
  }
  return std::make_unique<TerminalBackend>(utf8);
}

void restore_terminal() {
  if (the_terminal.active == 0) return;
  // A signal arriving meanwhile waits until the terminal is back.
  const sigset_t ending = ending_signal_set();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  the_terminal.active = 0;
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &the_terminal.saved);
  delscreen(the_terminal.screen);
  the_terminal.screen = nullptr;
  put_back_handlers();
  close(the_terminal.wake[0]);
  close(the_terminal.wake[1]);
  the_terminal.wake[0] = the_terminal.wake[1] = -1;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform

// The low-level terminal interface defines a macro for the name of every
// capability (lines, bell, ...), so it is included last, for this alone.
// Asking it first, rather than letting a screen fail to open, leaves
// nothing allocated behind when TERM names no known terminal.
#include <term.h>

namespace platform {
namespace {

bool terminal_type_known() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace
}  // namespace platform
