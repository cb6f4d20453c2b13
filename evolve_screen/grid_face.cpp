/*
 * Runs an evolving session as a grid of candidates on a PC text screen, turning single keys into
 * the session's command lines. read_commands() waits for a key, key() and grid_key() choose what
 * it does, and command() hands a line to the session, has run() carry out the actions that come
 * back, and redraws. Ranks and drops stay on this side until breed() turns them into lines. view()
 * builds the picture from what take_session() last copied plus those marks, and refresh() draws it
 * once machine_ and session_ are both set. read_commands() ends through leave(), which gives the
 * terminal back before the last warnings are written.
 */
#include "evolve_screen/grid_face.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "evolve/plan.h"
#include "keyboard/keyboard.h"
#include "platform/localname.h"
#include "screen/screen.h"
#include "timbrale/bank.h"
#include "toolkit/colours.h"
#include "toolkit/toolkit.h"

namespace evolve_screen {

namespace {

using platform::Key;
namespace scan = platform::scan;

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kSpace = ' ';
constexpr std::uint8_t kBell = 7;
// `strength W` makes the draws reach W/50 as far as they did: twice, or half.
constexpr const char* kFarther = "strength 100";
constexpr const char* kNearer = "strength 25";
// The fields typed in.
constexpr int kProgramDigits = 2;
constexpr int kChordWidth = 31;  // eight notes of three digits, between commas
constexpr int kFileWidth = 40;
// edit_line's exit key, a character (its kind not 0), and the status it ends with.
constexpr std::uint8_t kCharacterKey = 1;
constexpr std::uint8_t kEditedExitKey = 2;
constexpr std::uint8_t kAsTyped = 0;

// The hints view() puts on the key line; kQuitKeys takes their place while the quit question
// stands, and kEntryKeys while entry() has a field open.
const std::vector<KeyHint> kGridKeys = {
    {"Space", "play"}, {"p", "all"},  {"1-5", "rank"}, {"x", "drop"}, {"n", "next"},
    {"k", "keep"},     {"s", "save"}, {"?", "keys"},   {"q", "end"},
};
const std::vector<KeyHint> kQuitKeys = {{"q", "ends now"}, {"any other key", "goes back to the grid"}};
const std::vector<KeyHint> kEntryKeys = {{"Enter", "takes it"}, {"Esc", "cancels"}};
// The first string starts with the code page 437 arrows. The blank after \x1A also ends that hex
// escape, which would otherwise take in any hex digit that followed.
const std::vector<KeyHint> kHelpLines = {
    {"\x18\x19\x1B\x1A Home End", "move the cursor; PgUp, PgDn: a screen of rows"},
    {"Space, Enter", "play the candidate: its program and the note or chord"},
    {"p", "play each candidate not dropped in turn; a key stops"},
    {"c", "compare: program A (the best so far), then the candidate"},
    {"m", "play each candidate as the cursor reaches it (on, off)"},
    {"o", "the note or chord played: K[,K...], or none"},
    {"!", "all notes off"},
    {"1 to 5", "the candidate's rank among the picks (again: unmarked)"},
    {"x", "drop the candidate (again: taken back)"},
    {"n", "the next generation, bred from the ranks and the drops"},
    {"a", "again: a new generation from what is learned so far"},
    {"b", "back to the generation before, as it was"},
    {"+ -", "the draws reach twice, or half, as far from then on"},
    {"k", "keep the candidate: asks the program AT, then its NAME"},
    {"s", "save OUT: IN with the programs kept (then: a new FILE)"},
    {"r", "restore: send IN, the instrument's own programs"},
    {"? F1", "these keys"},
    {"Enter, Esc", "in a field: take what is typed, or cancel it"},
    {"q", "end; asks first while something is left behind"},
    {"Ctrl+C", "end at once: nothing is saved, what is not is said"},
};

// Control codes as blanks, as the set-up screen shows names: on the PC
// they would show as glyphs that are no part of the text.
std::string without_controls(std::string text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there, count as
  // below 32 and be blanked. The length never changes.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

// The session's words on the PC: in code page 437, a character it lacks as '?'.
std::string on_screen(const std::string& text) {
  if (const std::optional<std::string> codes = platform::locale_to_cp437(text)) return without_controls(*codes);
  // No conversion to be had: each byte from 0x80 up becomes its own '?', so a letter of two bytes
  // in UTF-8 shows as two.
  std::string codes = text;
  for (char& c : codes)
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  return without_controls(codes);
}

// A program's name as the bank holds it: up to its first zero byte,
// without the blanks after it.
std::string bank_name(ProgramView program) {
  std::string name;
  // The bound on kNameBytes comes first, as a name that fills the whole field has no zero byte to
  // stop at.
  for (int i = 0; i < kNameBytes && program[static_cast<std::size_t>(i)] != 0; ++i)
    name.push_back(static_cast<char>(program[static_cast<std::size_t>(i)]));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // Done after the blanks are cut, so a control code at the end of a name stays as one blank.
  return without_controls(name);
}

// "3", "3, 5 and 7".
std::string listed(const std::vector<int>& programs) {
  std::string list;
  // The word before a number depends on its place: for 3, 5, 7 it is nothing, then ", ", then "
  // and ". Two numbers get just " and ", and an empty list gives an empty string.
  for (std::size_t at = 0; at < programs.size(); ++at)
    list += (at == 0 ? "" : at + 1 == programs.size() ? " and " : ", ") + std::to_string(programs[at]);
  return list;
}

void bell() {
  if (beep_on != 0) platform::pc().dos_display_output(kBell);
}

// What an entry field holds: the bytes before its end, without the blanks around them.
std::string trimmed(const char* text) {
  std::string typed = text;
  // For a text all blanks the search gives npos and everything is erased. The next line then
  // searches an empty string, where npos + 1 wraps to 0, so it erases from the start and stays in
  // range.
  typed.erase(0, typed.find_first_not_of(' '));
  typed.erase(typed.find_last_not_of(' ') + 1);
  return typed;
}

}  // namespace

// ------------------------------------------------------------ the voice

void ScreenVoice::add(Message::Kind kind, const std::string& text) {
  // Converted once, here, so that messages_ is already in the screen's code page and quit() can
  // store it and put it back as it is.
  messages_.push_back({kind, on_screen(text)});
  refresh();
}

void ScreenVoice::progress(std::int32_t done, std::int32_t total) {
  // Made at the first report of a send, with that report's total; later totals are not looked at
  // until progress_end() clears the way for the next send.
  if (!progress_) progress_.emplace(total, kTextWidth + 1);
  const std::optional<std::string> line = progress_->update(done);
  // No new line to show: the screen is left alone rather than redrawn at every report.
  if (!line) return;
  progress_line_ = *line;
  refresh();
}

// Does not redraw: the progress line leaves the screen at the next refresh(), at the latest the
// one that ends command().
void ScreenVoice::progress_end() {
  progress_.reset();
  progress_line_.reset();
}

// ------------------------------------------------------------ the face

GridFace::GridFace(const cli::EvolveOptions& options, cli::SessionLog& log)
    : SessionFace(options, log, static_cast<ScreenVoice&>(*this)) {}

GridFace::~GridFace() = default;

Result<std::unique_ptr<GridFace>> GridFace::open(const cli::EvolveOptions& options, cli::SessionLog& log,
                                                 const Screen& screen, int key_fd) {
  // The face comes before its screen because the backend needs the descriptor of the face's stop
  // guard. Plain new, since std::make_unique cannot reach the private constructor.
  std::unique_ptr<GridFace> face(new GridFace(options, log));
  std::string why;
  std::unique_ptr<platform::Backend> backend = screen(face->stop_->fd(), why);
  if (!backend) return usage_fault("--screen: " + why);
  face->machine_ = std::make_unique<platform::ScopedPc>(std::move(backend));
  face->port_.stop_on_input(key_fd);
  // The cursor stays off while the grid is up; entry() turns it on for a field, and leave() before
  // the terminal is given back.
  cursor_off();
  return face;
}

std::optional<int> GridFace::run(evolve::Session& session, const evolve::Actions& actions) {
  session_ = &session;
  // Taken before the actions as well as after: a message that comes while they run redraws the
  // screen at once, and must find the session's present state there.
  take_session();
  const std::optional<int> ended = SessionFace::run(session, actions);
  take_session();
  return ended;
}

int GridFace::count() const {
  const evolve::Settings& settings = session_->settings();
  // Both ends belong to the generation: first 80 and last 99 make 20 candidates.
  return settings.last - settings.first + 1;
}

// Turns a place in the grid, counted from 0, into a program number. The cursor is such a place;
// marks and command lines take the program number.
int GridFace::candidate(int index) const {
  return session_->settings().first + index;
}

void GridFace::say(const evolve::Action& line) {
  // The class name is needed: the parameter line hides the member function of that name.
  ScreenVoice::line(line.label.empty() ? line.text : line.label + " " + line.text);
}

// ------------------------------------------------------------ what is shown

std::string GridFace::status_line() const {
  const evolve::Settings& settings = session_->settings();
  std::string line = "Generation " + std::to_string(session_->generation()) + "   " + session_->spread_text() +
                     "   reach " + session_->reach_text() + "   ";
  // One model is shown with its name from the bank, several by their numbers alone.
  if (settings.models.empty())
    line += "model " + std::to_string(settings.model) + " " + bank_name(session_->bank()[settings.model]);
  else
    line += "models " + listed(settings.models);
  line += settings.offline ? "   offline" : "   port " + on_screen(port_.name());
  return line;
}

std::string GridFace::kept_words() const {
  const std::vector<int> kept = session_->kept();
  std::string line = "Kept: ";
  if (kept.empty()) return line + "nothing yet";
  for (std::size_t i = 0; i < kept.size(); ++i)
    line += (i == 0 ? "" : ", ") + std::to_string(kept[i]) + " '" + bank_name(session_->bank()[kept[i]]) + "'";
  return line + (session_->kept_saved() ? ", saved" : ", not saved");
}

std::string GridFace::kept_line() const {
  std::string line = kept_words_;
  std::string flags;
  if (play_on_move_) flags += "plays as the cursor moves";
  // Rounded up, so that a last row partly filled counts: 9 candidates at 4 to a row would make (9
  // + 3) / 4 = 3 rows.
  const int rows = (count() + kCellsPerRow - 1) / kCellsPerRow;
  if (rows > kRowsShown) {
    if (!flags.empty()) flags += "   ";
    flags += "rows " + std::to_string(top_ + 1) + "-" + std::to_string(top_ + kRowsShown) + " of " +
             std::to_string(rows) + (top_ > 0 ? " \x1E" : "") + (top_ + kRowsShown < rows ? " \x1F" : "");
  }
  // The flags stand at the right edge, the kept programs at the left with at least three blanks
  // between. The 6 is those blanks and the three dots. With room 79, flags of 25 and a line of 60,
  // the line is cut to 79 - 31 = 48, is 51 with its dots, and gets 79 - 51 - 25 = 3 blanks.
  const std::size_t room = kTextWidth - 1;
  if (line.size() + flags.size() + 3 > room) line = line.substr(0, room - std::min(room, flags.size() + 6)) + "...";
  if (!flags.empty()) line += std::string(room - line.size() - flags.size(), ' ') + flags;
  return line;
}

// What the session shows changes with its commands, not with the keys
// that only move and mark: it is taken from the session once each.
void GridFace::take_session() {
  // The words are taken anew each time, since a command such as keep changes them within a
  // generation. The cells are rebuilt when the generation number differs from the one they were
  // made for.
  status_ = status_line();
  kept_words_ = kept_words();
  if (cells_generation_ == session_->generation()) return;
  cells_generation_ = session_->generation();
  cells_.clear();
  const std::vector<evolve::Origin>& origins = session_->origins();
  for (int index = 0; index < count(); ++index) {
    const int program = candidate(index);
    // Rank, drop and kept place are left empty here: view() fills them in on its own copy, so that
    // marking a candidate needs no rebuild.
    cells_.push_back({.program = program,
                      .name = bank_name(session_->bank()[program]),
                      .origin = broken_lines(evolve::origin_text(origins[static_cast<std::size_t>(index)]),
                                             kOriginWidth),
                      .rank = std::nullopt,
                      .dropped = false,
                      .kept_at = std::nullopt});
  }
}

ScreenView GridFace::view() const {
  ScreenView shown;
  shown.cells = cells_;
  for (CellView& cell : shown.cells) {
    cell.rank = marks_.rank_of(cell.program);
    cell.dropped = marks_.dropped(cell.program);
    // The generation must match too, as the same program number is another candidate in another
    // generation. Of several marks for one candidate the last in kept_ is shown, which is the
    // latest keep.
    for (const KeptMark& mark : kept_)
      if (mark.generation == cells_generation_ && mark.program == cell.program) cell.kept_at = mark.at;
  }
  shown.cursor = cursor_;
  shown.top = top_;
  shown.status[0] = status_;
  shown.status[1] = kept_line();
  shown.messages = messages_;
  shown.progress = progress_line_;
  shown.keys = asking_quit_ ? kQuitKeys : kGridKeys;
  return shown;
}

void GridFace::refresh() {
  // No machine before open() has made it or after leave() has let it go, and no session before
  // run() or read_commands(). Messages that come before the first drawing stay in messages_ and
  // appear with it.
  if (!machine_ || session_ == nullptr) return;
  draw_screen(view());
  machine().show();
}

// ------------------------------------------------------------ commands and keys

GridFace::Outcome GridFace::command(const std::string& line) {
  // Any other line makes the face forget that the session asked about quitting, so that the next q
  // puts the question to the session again.
  if (line != "quit") session_asked_quit_ = false;
  const evolve::Actions actions = session_->command(line);
  Outcome outcome;
  // Refused and played are read from the actions the session answered with, before run() carries
  // them out: played means that a play was asked for, not that it was heard to its end.
  for (const evolve::Action& action : actions) {
    if (action.kind == evolve::Action::Kind::Error) outcome.refused = true;
    if (action.kind == evolve::Action::Kind::Play) outcome.played = true;
  }
  outcome.ended = run(*session_, actions);
  refresh();
  return outcome;
}

void GridFace::refuse(const std::string& why) {
  bell();
  // The old messages go first, so that the refusal stands alone; error() then redraws by way of
  // add().
  forget_messages();
  error(why);
}

int GridFace::read_commands(evolve::Session& session) {
  session_ = &session;
  take_session();
  refresh();
  try {
    for (;;) {
      // Fields and the help page wait for keys of their own further down, so a stop there also
      // leaves this loop by the exception.
      const Key pressed = machine().int16_read_key();
      if (const std::optional<int> status = key(pressed)) return leave(*status);
    }
  } catch (const platform::StopAsked&) {
    // Comes back only when the stop guard holds no signal; otherwise the process ends inside it.
    answer_stop(session);
    // Only a terminal gone while its hangup is ignored comes here.
    return leave(cli::kFault);
  }
}

std::optional<int> GridFace::key(Key pressed) {
  // While the question stands the next key does nothing but answer it: an n pressed here goes back
  // to the grid and breeds nothing. The flag is cleared first, so that the screen drawn next has
  // the grid's keys again.
  if (asking_quit_) {
    asking_quit_ = false;
    if (pressed == platform::ordinary('q')) {
      forget_messages();
      return command("quit").ended;
    }
    forget_messages();
    refresh();
    return std::nullopt;
  }
  if (pressed == platform::ordinary(platform::kCtrlC)) {
    // A terminal that sends Ctrl+C as a key: it ends as the signal does.
    std::raise(SIGINT);
    // If no signal was noted this returns, and the session goes on as if the key had not been
    // pressed.
    answer_stop(*session_);
    return std::nullopt;
  }
  return grid_key(pressed);
}

std::optional<int> GridFace::grid_key(Key pressed) {
  const int columns = kCellsPerRow;
  // A key with no character is told by its scan code. The moves count along the cells, so Left
  // from the start of a row goes to the end of the row above. A move past either end is not
  // shortened but refused by move(): PgUp from the second row leaves the cursor where it is.
  if (pressed.ch == 0) {
    switch (pressed.scan) {
      case scan::Left:
        return move(cursor_ - 1);
      case scan::Right:
        return move(cursor_ + 1);
      case scan::Up:
        return move(cursor_ - columns);
      case scan::Down:
        return move(cursor_ + columns);
      case scan::Home:
        return move(0);
      case scan::End:
        return move(count() - 1);
      case scan::PgUp:
        return move(cursor_ - columns * kRowsShown);
      case scan::PgDn:
        return move(cursor_ + columns * kRowsShown);
      case scan::F1:
        show_keys();
        return std::nullopt;
      default:
        refuse("That key does nothing here: ? shows the keys.");
        return std::nullopt;
    }
  }
  // Cleared before the command runs, so that what is shown afterwards is what this key brought
  // about.
  forget_messages();
  const std::string here = std::to_string(candidate(cursor_));
  switch (pressed.ch) {
    case kSpace:
    case kEnter:
      return command("play " + here).ended;
    case 'p':
      return play_all();
    case 'c':
      return command("compare " + here).ended;
    case 'm':
      play_on_move_ = !play_on_move_;
      refresh();
      return std::nullopt;
    case 'o':
      notes();
      return std::nullopt;
    case '!':
      notes_off();
      return std::nullopt;
    case 'x':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
      return mark_key(pressed.ch);
    case 'n':
      return breed();
    case 'a':
      return command("again").ended;
    case 'b':
      return command("back").ended;
    case '+':
      return command(kFarther).ended;
    case '-':
      return command(kNearer).ended;
    case 'k':
      return keep();
    case 's':
      return save();
    case 'r':
      return command("restore").ended;
    case '?':
      show_keys();
      return std::nullopt;
    case 'q':
      return quit();
    default:
      // Printable ASCII alone is quoted in the message; control codes and bytes from 127 up get
      // the general words.
      if (pressed.ch > ' ' && pressed.ch < 127)
        refuse(std::string("The key '") + static_cast<char>(pressed.ch) + "' does nothing here: ? shows the keys.");
      else
        refuse("That key does nothing here: ? shows the keys.");
      return std::nullopt;
  }
}

std::optional<int> GridFace::move(int to) {
  forget_messages();
  if (to < 0 || to >= count()) {
    bell();
    refresh();
    return std::nullopt;
  }
  // The new place is drawn before the play starts, so that the cursor is already on the candidate
  // while it sounds.
  cursor_ = to;
  top_ = top_for(cursor_, top_, count());
  refresh();
  if (!play_on_move_) return std::nullopt;
  return command("play " + std::to_string(candidate(cursor_))).ended;
}

std::optional<int> GridFace::mark_key(std::uint8_t ch) {
  const int program = candidate(cursor_);
  if (ch == 'x')
    marks_.drop(program);
  else
    marks_.rank(program, ch - '0');
  refresh();
  return std::nullopt;
}

// The generation's marks as the prompt's lines: the drops, then the pick.
std::optional<int> GridFace::breed() {
  // With marks these are lines such as `drop 88` and `pick 86 91 95`, each run like a typed
  // command. A refusal stops the rest and keeps the marks on the screen, so that they can be
  // changed and n pressed again.
  const std::vector<std::string> lines = marks_.breeding_lines();
  if (lines.empty()) {
    refuse("Mark the best with 1 to 5, or drop candidates with x: n breeds from the marks.");
    return std::nullopt;
  }
  for (const std::string& line : lines) {
    const Outcome outcome = command(line);
    if (outcome.ended) return outcome.ended;
    if (outcome.refused) return std::nullopt;
  }
  // Cleared once every line has gone through: the same program numbers now stand for new
  // candidates. The screen is drawn again because command() drew it with the old marks.
  marks_.clear();
  refresh();
  return std::nullopt;
}

// Each candidate not dropped, the cursor on it, until the last or a key.
std::optional<int> GridFace::play_all() {
  if (session_->settings().offline) return command("play all").ended;  // says that nothing is played
  for (int index = 0; index < count(); ++index) {
    const int program = candidate(index);
    // These are the marks on the screen, which the session does not know yet; that is why the
    // candidates are played one by one and not with `play all`.
    if (marks_.dropped(program)) continue;
    cursor_ = index;
    top_ = top_for(cursor_, top_, count());
    // Reset before each play, so that the test below tells of this play and not of an earlier one.
    stopped_play_ = false;
    const Outcome outcome = command("play " + std::to_string(program));
    if (outcome.ended) return outcome.ended;
    if (!outcome.played) return std::nullopt;  // nothing to play on: offline
    // A key can come during the play or in the pause after it. Either way it is read and dropped,
    // and the cursor stays on the candidate reached.
    if (stopped_play_ || !port_.rest(evolve::kPlayAllPause)) {
      swallow_key();
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void GridFace::swallow_key() {
  // First the signal: it may be what cut the play short, and then there would be no key for the
  // next line to read.
  answer_stop(*session_);
  machine().int16_read_key();
}

// Gives nothing when cancelled but an empty string when Enter is pressed on an empty field, and
// callers treat the two differently. The width must be from 1 to 255, as it is passed on in one
// byte and width - 1 is the last cell.
std::optional<std::string> GridFace::entry(const std::string& prompt, const std::string& start, int width,
                                           std::uint8_t attribute) {
  ScreenView shown = view();
  shown.keys = kEntryKeys;
  draw_screen(shown);
  const int column = draw_prompt(prompt, "", width, attribute);
  // Zeroed and two bytes longer than the field, so that a start text of full width still has an
  // end for strlen to find.
  std::vector<char> buffer(static_cast<std::size_t>(width) + 2, '\0');
  std::memcpy(buffer.data(), start.data(), std::min(start.size(), static_cast<std::size_t>(width)));
  // Where the cursor starts: behind the text, but never past the last cell. In a field of 31,
  // "60,64,67" puts it at 8, and a text of 31 characters at 30.
  const std::size_t after = std::min(std::strlen(buffer.data()), static_cast<std::size_t>(width - 1));
  cursor_on();
  edit_line(buffer.data(), static_cast<std::uint8_t>(column), kEntryRow, attribute, static_cast<std::uint8_t>(width),
            static_cast<std::uint8_t>(after), kEscape, kCharacterKey, kAsTyped);
  // How the field was left is found in error_code, which edit_line() sets.
  const bool cancelled = error_code == kEditedExitKey;
  cursor_off();
  refresh();
  if (cancelled) return std::nullopt;
  return trimmed(buffer.data());
}

std::optional<int> GridFace::keep() {
  const std::string from = std::to_string(candidate(cursor_));
  const std::optional<std::string> at = entry("Keep " + from + " at program:", "", kProgramDigits, kNumberField);
  // An empty place cancels the keep just as Esc does, while an empty name below is an answer: it
  // is left off the line and the model's name is used.
  if (!at || at->empty()) return std::nullopt;
  const std::optional<std::string> name =
      entry("Its name (none: the model's):", "", kNameBytes, kNameField);
  if (!name) return std::nullopt;
  const std::string line = "keep " + from + " " + *at + (name->empty() ? "" : " " + *name);
  const Outcome outcome = command(line);
  if (outcome.ended || outcome.refused) return outcome.ended;
  const int where = std::atoi(at->c_str());
  // A program holds one candidate, so an earlier mark at the same place goes: after 86 and then 91
  // are kept at 20, just 91 shows it.
  std::erase_if(kept_, [where](const KeptMark& mark) { return mark.at == where; });
  kept_.push_back({.generation = session_->generation(), .program = candidate(cursor_), .at = where});
  // command() drew the screen before the mark was there.
  refresh();
  return std::nullopt;
}

// OUT, once; after that a new file named in the field.
std::optional<int> GridFace::save() {
  if (!session_->out_written()) return command("save").ended;
  const std::optional<std::string> file = entry("Save to the new file:", "", kFileWidth, kNameField);
  if (!file || file->empty()) return std::nullopt;
  // What is typed is in the screen's code page, but the session opens the file by its name in the
  // system's locale.
  const std::optional<std::string> name = platform::cp437_to_locale(*file);
  if (!name) {
    refuse("The name '" + *file + "' has a character this system cannot write in a file name.");
    return std::nullopt;
  }
  return command("save " + *name).ended;
}

// The note or chord played from now on: the command line's --note, changed.
void GridFace::notes() {
  // May refer into notes_ itself, so the text is made from it before notes_ is given a new value.
  const std::vector<int>& now = notes_ ? *notes_ : session_->settings().audition.notes;
  std::string shown;
  for (int note : now) shown += (shown.empty() ? "" : ",") + std::to_string(note);
  const std::optional<std::string> typed = entry("Note or chord (K[,K...], none: the program alone):", shown,
                                                 kChordWidth, kNumberField);
  if (!typed) return;
  if (typed->empty()) {
    // An empty chord is not the same as none set: it plays the program change alone, while an
    // unset notes_ falls back to the session's own notes.
    notes_ = std::vector<int>{};
  } else {
    const Result<std::vector<int>> chord = cli::read_chord(*typed);
    if (!chord) {
      refuse(chord.error());
      // A chord that cannot be read leaves the former notes in force.
      return;
    }
    notes_ = *chord;
  }
  // Not a command of the session: a comment, so that the log tells how the candidates were heard.
  record("# note " + (typed->empty() ? std::string("none") : *typed));
  ScreenVoice::line(typed->empty() ? "from now on the program change alone is played"
                                   : "from now on note " + *typed + " is played");
}

void GridFace::notes_off() {
  const evolve::Settings& settings = session_->settings();
  if (settings.offline) {
    warn("no MIDI port (--offline): nothing is sent");
    return;
  }
  // A copy, so that the session's settings stay as they are. The notes put in are those chosen
  // with o, if any, as these are the ones that may still be sounding.
  evolve::Audition audition = settings.audition;
  if (notes_) audition.notes = *notes_;
  if (port_.all_notes_off(audition))
    ScreenVoice::line("all notes off on channel " + std::to_string(audition.channel));
}

void GridFace::show_keys() {
  draw_help(kHelpLines);
  // The key that closes the page is used up here and does not act on the grid.
  machine().int16_read_key();
  refresh();
}

std::optional<int> GridFace::quit() {
  // The session ends at its second quit, even if the user went back to the grid in between. So
  // with q, Left, q, q the first q asks the session, Left returns, the second q shows the stored
  // words without a word to the session, and the third is sent by key() and ends it.
  if (session_asked_quit_) {
    messages_ = quit_words_;  // the session asked already and ends at this quit
  } else {
    const Outcome outcome = command("quit");
    if (outcome.ended) return outcome.ended;
    session_asked_quit_ = true;
    // grid_key() cleared the messages before this quit, so these are the session's question and
    // nothing older.
    quit_words_ = messages_;
  }
  asking_quit_ = true;
  refresh();
  return std::nullopt;
}

// ------------------------------------------------------------ the end

int GridFace::leave(int status) {
  if (machine_) {
    // The order counts: the terminal must be its own again before the warnings are written, or
    // they would go to a screen about to be taken away. With machine_ gone, refresh() draws
    // nothing more.
    cursor_on();
    machine_.reset();  // the terminal given back
  }
  if (session_ != nullptr)
    for (const evolve::Action& action : session_->finish())
      if (action.kind == evolve::Action::Kind::Warn) cli::tell(action.text);
  return status;
}

void GridFace::answer_stop(evolve::Session& session) {
  session_ = &session;
  const int signal = stop_->signal();
  if (signal == 0) return;
  // Called by hand because std::_Exit runs no destructors, which would leave the terminal in
  // screen mode. The status is of no use here: the process ends by the signal, or with 128 +
  // signal, which is 130 for SIGINT.
  leave(0);
  end_as_signalled(signal);
  std::_Exit(128 + signal);  // the signal is not one that ends: end as it would
}

}  // namespace evolve_screen
