// The real terminal as the PC's screen and keyboard. The backend keeps what
// it last showed and hands ncurses only the cells that changed since, and
// nothing at all when none did; ncurses then sends the least it can. The
// keys are read straight from standard input and decoded here, so that every
// byte the terminal sends counts and Ctrl+C is a key like any other.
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/keydecode.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_glyphs.h"
#include "platform/terminal_signals.h"

namespace platform {

namespace {

namespace signals = terminal_signals;

// The one key that passes the too-small notice: Ctrl+C, which ends the program.
constexpr Key kCtrlCKey = ordinary(kCtrlC);

// The screen of ncurses and the stream it writes to: a descriptor of its
// own on the terminal, so that what ncurses has queued can be dropped when
// the terminal is refused.
struct Screen {
  SCREEN* screen = nullptr;
  std::FILE* out = nullptr;
  termios saved{};
};

Screen the_screen;

// ---------------------------------------------------------------- the terminal description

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

// Why the terminal cannot show the PC's screen ("" when it can): it must
// place the cursor anywhere, and show the highlight, by colour or reverse
// video.
std::string why_unusable() {
  if (tigetflag("hc") > 0) return "is a printing terminal";
  if (tigetflag("gn") > 0) return "is a generic line terminal";
  if (!present_string(tigetstr("cup"))) return "cannot move the cursor to a place on the screen";
  if (!has_colors() && !present_string(tigetstr("rev")) && !present_string(tigetstr("smso")))
    return "shows neither colours nor reverse video";
  return {};
}

// What a signal handler writes: normal colours, the whole screen as the
// scrolling region, the cursor shown on the last row, and out of the
// alternate screen.
void prepare_restore_bytes(int rows) {
  std::string bytes = capability("sgr0") + capability("op");
  if (rows > 0) bytes += capability("csr", 0, rows - 1) + capability("cup", rows - 1, 0);
  bytes += capability("cnorm") + capability("rmcup");
  signals::set_restore_bytes(bytes);
}

// Raw keys: no line editing, no echo, no signals from the keyboard (but
// Ctrl+C as SIGINT when interrupt_key is set), no flow control, eight-bit
// bytes as they come. Output settings stay as ncurses set them.
void raw_keys(bool interrupt_key) {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (interrupt_key) {
    modes.c_lflag |= ISIG;
    modes.c_cc[VINTR] = kCtrlC;
    modes.c_cc[VQUIT] = _POSIX_VDISABLE;
    modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

Palette palette_of_terminal() {
  if (!has_colors() || start_color() != OK || COLORS < 8) return Palette::None;
  if (tigetflag("RGB") > 0 && COLORS >= 0x1000000) return Palette::Direct;
  if (COLORS >= 256) return Palette::Xterm256;
  if (COLORS >= 16) return Palette::Sixteen;
  return Palette::Eight;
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

// ---------------------------------------------------------------- the backend

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(bool utf8, int stop_fd);
  ~TerminalBackend() override { restore_terminal(); }
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  Key wait_key(const Pc& pc) override;
  void show(const Pc& pc) override {
    if (signals::active()) present(pc);
  }
  void bell() override {
    if (signals::active()) beep();
  }

 private:
  struct Style {
    attr_t attrs;
    int pair;
  };
  // The cursor as last shown; its place counts only while it is visible.
  struct Cursor {
    int row = -1;
    int column = -1;
    bool visible = false;
    friend bool operator==(const Cursor&, const Cursor&) = default;
  };

  static bool too_small() { return LINES < kRows || COLS < kColumns; }
  bool key_ready() const;
  void present(const Pc& pc);
  bool submit_changes(const Pc& pc);
  using VisibleRow = std::array<Cell, kColumns>;
  void visible_row(const std::uint8_t* cells, VisibleRow& row) const;
  bool looks_same(Cell a, Cell b) const;
  void submit_cells(const VisibleRow& row, int r, int first, int last);
  void draw_margins();
  void draw_notice();
  void show_cursor(bool visible);
  cchar_t cell_of(std::uint8_t ch, std::uint8_t attr);
  const Glyph& glyph(std::uint8_t ch);
  Style style_of(std::uint8_t attr);
  int pair_of(int foreground, int background);

  void wait_for_input();
  void take_keys(const std::vector<Key>& keys);
  void take_wake_bytes();
  void follow_size();
  void gone();
  [[noreturn]] static void hang_up();

  KeyDecoder decoder_;
  std::deque<Key> keys_;
  std::array<std::optional<Glyph>, 256> glyphs_{};
  std::array<std::optional<Style>, 256> styles_{};
  std::map<std::pair<int, int>, int> pairs_;
  int next_pair_ = 1;
  int fallback_pair_ = 0;
  Palette palette_;
  int cursor_shown_ = -1;
  int stop_fd_;  // the caller's, or -1

  // What the terminal shows: the video memory and the cursor of the last
  // update, or nothing known (after a resize, a continue, the notice).
  std::array<std::uint8_t, kVideoBytes> shown_{};
  Cursor shown_cursor_;
  bool screen_known_ = false;
  bool notice_shown_ = false;
};

TerminalBackend::TerminalBackend(bool utf8, int stop_fd) : palette_(palette_of_terminal()), stop_fd_(stop_fd) {
  if (palette_ != Palette::None) {
    // The terminal's own colours as pair 0, the one ncurses goes back to
    // after each update: a reset to them is the shortest there is. Cells
    // never use it; they have pairs of their own, grey on black first, which
    // is also what a cell gets once the terminal has no more pairs.
    use_default_colors();
    fallback_pair_ = pair_of(terminal_colour(palette_, 7), terminal_colour(palette_, 0));
  }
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

// While the notice shows, only a Ctrl+C goes through (with the keys that
// were waiting before it).
bool TerminalBackend::key_ready() const {
  if (keys_.empty()) return false;
  return !too_small() || std::find(keys_.begin(), keys_.end(), kCtrlCKey) != keys_.end();
}

Key TerminalBackend::wait_key(const Pc& pc) {
  if (!signals::active()) throw std::runtime_error("the terminal has been given back");
  for (;;) {
    present(pc);
    if (key_ready()) {
      const Key key = keys_.front();
      keys_.pop_front();
      return key;
    }
    wait_for_input();
  }
}

void TerminalBackend::present(const Pc& pc) {
  if (too_small()) {
    if (notice_shown_) return;
    draw_notice();
    notice_shown_ = true;
    screen_known_ = false;
  } else if (!submit_changes(pc)) {
    return;
  }
  wnoutrefresh(stdscr);
  doupdate();
}

// Hands ncurses what differs from the screen last shown (everything when
// that is not known); returns whether there was anything.
bool TerminalBackend::submit_changes(const Pc& pc) {
  const auto& video = pc.video();
  const bool everything = !screen_known_;
  bool changed = everything;
  if (everything) draw_margins();
  constexpr int kRowBytes = kColumns * 2;
  VisibleRow now;
  VisibleRow before;
  for (int r = 0; r < kRows; ++r) {
    const std::uint8_t* row_now = video.data() + r * kRowBytes;
    const std::uint8_t* row_before = shown_.data() + r * kRowBytes;
    if (!everything && std::memcmp(row_now, row_before, kRowBytes) == 0) continue;
    visible_row(row_now, now);
    int first = 0;
    int last = kColumns - 1;
    if (!everything) {
      visible_row(row_before, before);
      while (first < kColumns && looks_same(now[first], before[first])) ++first;
      if (first == kColumns) continue;  // nothing that shows has changed
      while (looks_same(now[last], before[last])) --last;
    }
    submit_cells(now, r, first, last);
    changed = true;
  }
  shown_ = video;
  screen_known_ = true;

  Cursor cursor{std::clamp(pc.cursor_row(), 1, kRows) - 1, std::clamp(pc.cursor_column(), 1, kColumns) - 1,
                pc.cursor_visible()};
  if (!cursor.visible) cursor.row = cursor.column = -1;
  if (everything || cursor != shown_cursor_) {
    changed = true;
    shown_cursor_ = cursor;
    // A hidden cursor stays wherever the update leaves it.
    leaveok(stdscr, cursor.visible ? FALSE : TRUE);
    if (cursor.visible) wmove(stdscr, cursor.row, cursor.column);
    show_cursor(cursor.visible);
  }
  return changed;
}

// What of a row shows. A blank (a space, or a cell whose colours are one and
// the same) shows only its background: it goes out as a space, and in the
// colours of the cell before it where that has the same background, so that
// no colour switch comes between them. A blinking blank keeps its own
// colours. On a terminal without colours, whose attributes stand for the
// colours, a space keeps its attributes (an underlined highlight is
// underlined from end to end); a cell in one colour on the same is a space
// with its background alone.
void TerminalBackend::visible_row(const std::uint8_t* cells, VisibleRow& row) const {
  for (int c = 0; c < kColumns; ++c) {
    const std::uint8_t ch = cells[c * 2];
    const std::uint8_t attr = cells[c * 2 + 1];
    const int background = (attr >> 4) & 0x07;
    const bool one_colour = (attr & 0x0F) == background;
    const bool blank = ch == ' ' || one_colour;
    if (palette_ == Palette::None) {
      row[c] = one_colour ? Cell{' ', static_cast<std::uint8_t>(attr & 0x70)} : Cell{ch, attr};
    } else if (!blank) {
      row[c] = {ch, attr};
    } else if ((attr & 0x80) == 0 && c > 0 && (row[c - 1].attr >> 4) == background) {
      row[c] = {' ', row[c - 1].attr};
    } else {
      row[c] = {' ', attr};
    }
  }
}

// Whether two cells of visible rows look the same: two blanks do whenever
// their backgrounds are the same.
bool TerminalBackend::looks_same(Cell a, Cell b) const {
  if (a == b) return true;
  return palette_ != Palette::None && a.ch == ' ' && b.ch == ' ' && (a.attr >> 4) == (b.attr >> 4);
}

void TerminalBackend::submit_cells(const VisibleRow& row, int r, int first, int last) {
  std::array<cchar_t, kColumns> converted;  // filled as far as it is used
  for (int c = first; c <= last; ++c) converted[c - first] = cell_of(row[c].ch, row[c].attr);
  mvwadd_wchnstr(stdscr, r, first, converted.data(), last - first + 1);
}

// Beyond the PC's 80x25, a larger terminal shows blanks.
void TerminalBackend::draw_margins() {
  const cchar_t blank = cell_of(' ', 0x07);
  if (COLS > kColumns)
    for (int r = 0; r < kRows; ++r) mvwhline_set(stdscr, r, kColumns, &blank, COLS - kColumns);
  for (int r = kRows; r < LINES; ++r) mvwhline_set(stdscr, r, 0, &blank, COLS);
}

// The notice, broken into lines that fit and centred.
void TerminalBackend::draw_notice() {
  const std::string phrases[] = {"TIMBRALE needs a terminal of at least " + std::to_string(kColumns) + " x " +
                                     std::to_string(kRows) + ";",
                                 "this one is " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
                                 "Please enlarge it.", "Ctrl+C ends the program."};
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
  leaveok(stdscr, TRUE);
  show_cursor(false);
}

void TerminalBackend::show_cursor(bool visible) {
  const int wanted = visible ? 1 : 0;
  if (wanted == cursor_shown_) return;
  curs_set(wanted);
  cursor_shown_ = wanted;
}

cchar_t TerminalBackend::cell_of(std::uint8_t ch, std::uint8_t attr) {
  const Glyph& shape = glyph(ch);
  const Style style = style_of(attr);
  const wchar_t text[2] = {shape.ch, L'\0'};
  int pair = style.pair;
  cchar_t cell{};
  setcchar(&cell, text, (shape.line_drawing ? A_ALTCHARSET : A_NORMAL) | style.attrs,
           static_cast<short>(pair), &pair);
  return cell;
}

const Glyph& TerminalBackend::glyph(std::uint8_t ch) {
  if (!glyphs_[ch]) glyphs_[ch] = glyph_of(ch);
  return *glyphs_[ch];
}

// The look of a PC attribute byte: foreground in bits 0 to 3, background in
// bits 4 to 6, blink in bit 7.
TerminalBackend::Style TerminalBackend::style_of(std::uint8_t attr) {
  if (styles_[attr]) return *styles_[attr];
  const int foreground = attr & 0x0F;
  const int background = (attr >> 4) & 0x07;
  Style style{(attr & 0x80) != 0 ? A_BLINK : A_NORMAL, 0};
  if (palette_ == Palette::None) {
    const MonochromeLook look = monochrome_look(attr);
    if (look.reverse) style.attrs |= A_REVERSE;
    if (look.underline) style.attrs |= A_UNDERLINE;
    if (look.bold) style.attrs |= A_BOLD;
  } else {
    if (palette_ == Palette::Eight && (foreground & 8) != 0) style.attrs |= A_BOLD;
    style.pair = pair_of(terminal_colour(palette_, foreground), terminal_colour(palette_, background));
  }
  styles_[attr] = style;
  return style;
}

// A colour pair of its own for each pair of terminal colours; grey on black
// once the terminal has no more.
int TerminalBackend::pair_of(int foreground, int background) {
  const auto key = std::make_pair(foreground, background);
  if (const auto it = pairs_.find(key); it != pairs_.end()) return it->second;
  int pair = fallback_pair_;
  if (next_pair_ < COLOR_PAIRS && init_extended_pair(next_pair_, foreground, background) == OK)
    pair = next_pair_++;
  pairs_.emplace(key, pair);
  return pair;
}

// Waits for bytes from the keyboard, a signal's byte on the wake pipe, the
// caller's stop, or the end of the escape timeout.
void TerminalBackend::wait_for_input() {
  pollfd watched[3] = {{STDIN_FILENO, POLLIN, 0}, {signals::wake_fd(), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  const int ready = poll(watched, stop_fd_ >= 0 ? 3 : 2, decoder_.waiting() ? kEscapeTimeoutMs : -1);
  if (ready < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    gone();
  }
  if (stop_fd_ >= 0 && (watched[2].revents & POLLIN) != 0) throw StopAsked();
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
      gone();
    }
  }
}

// Keys pressed while the screen is too small to show are not passed on,
// but for Ctrl+C.
void TerminalBackend::take_keys(const std::vector<Key>& keys) {
  if (too_small()) {
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(keys_),
                 [](Key key) { return key == kCtrlCKey; });
    return;
  }
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

void TerminalBackend::take_wake_bytes() {
  char bytes[64];
  bool continued = false;
  ssize_t n;
  while ((n = read(signals::wake_fd(), bytes, sizeof bytes)) > 0)
    for (ssize_t i = 0; i < n; ++i)
      if (bytes[i] == signals::kContinued) continued = true;
  if (continued) {
    // Whoever had the terminal while the program was stopped may have
    // changed its modes and its screen.
    reset_prog_mode();
    cursor_shown_ = -1;
  }
  follow_size();
}

// After a new size or a continue, the next update draws everything anew.
void TerminalBackend::follow_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
    prepare_restore_bytes(LINES);
  }
  clearok(curscr, TRUE);
  screen_known_ = false;
  notice_shown_ = false;
}

// The terminal has gone. A caller that answers the ending signals is told
// as a hangup tells it; otherwise the program ends as a hangup ends it.
void TerminalBackend::gone() {
  if (stop_fd_ < 0) hang_up();
  raise(SIGHUP);
  throw StopAsked();
}

// Gives the terminal back as far as it can be, and ends as a hangup ends
// the program.
void TerminalBackend::hang_up() {
  restore_terminal();
  std::signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

// Drops what ncurses has queued for a terminal that is not taken, and the
// screen with it.
void discard_screen() {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, fileno(the_screen.out));
    close(null);
  }
  delscreen(the_screen.screen);
  std::fclose(the_screen.out);
  the_screen = {};
}

}  // namespace

std::unique_ptr<Backend> open_terminal(std::string& why, const TerminalOptions& options) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    why = "standard input and output must be a terminal";
    return nullptr;
  }
  if (signals::active()) {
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
  if (tcgetattr(STDIN_FILENO, &the_screen.saved) != 0) {
    why = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  const int out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  the_screen.out = out >= 0 ? fdopen(out, "w") : nullptr;
  if (the_screen.out == nullptr) {
    why = std::string("cannot open the terminal for output: ") + std::strerror(errno);
    if (out >= 0) close(out);
    return nullptr;
  }
  if (!signals::prepare(the_screen.saved, why)) {
    std::fclose(the_screen.out);
    the_screen = {};
    return nullptr;
  }

  the_screen.screen = newterm(nullptr, the_screen.out, stdin);
  if (the_screen.screen == nullptr) {
    tcsetattr(STDIN_FILENO, TCSANOW, &the_screen.saved);
    std::fclose(the_screen.out);
    the_screen = {};
    signals::put_back();
    why = std::string("unknown terminal type \"") + type + "\"";
    return nullptr;
  }
  if (const std::string unusable = why_unusable(); !unusable.empty()) {
    const termios saved = the_screen.saved;
    discard_screen();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    signals::put_back();
    why = std::string("terminal type \"") + type + "\" " + unusable + ", so the screen cannot be shown";
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  typeahead(-1);  // keys are read here; ncurses must not hold back output for them
  const bool callers_stops = options.stop_fd >= 0;
  raw_keys(callers_stops);
  def_prog_mode();
  prepare_restore_bytes(LINES);
  signals::install(callers_stops);

  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(restore_terminal);
    at_exit_registered = true;
  }
  return std::make_unique<TerminalBackend>(utf8, options.stop_fd);
}

void restore_terminal() {
  if (!signals::active()) return;
  // A signal arriving meanwhile waits until the terminal is back.
  const sigset_t ending = signals::ending_set();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &ending, &before);
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &the_screen.saved);
  delscreen(the_screen.screen);
  std::fclose(the_screen.out);
  the_screen = {};
  signals::put_back();
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace platform
