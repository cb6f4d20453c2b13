// The menu engine's entry: loading the menu-definition file (mode 1),
// showing a menu (mode 2) and letting the user choose from it (mode 0).
//
// Files outside the limits the storage below is made for are handled like
// this, so that nothing is read or written outside it or the 80x25 screen:
// - at most 30 item lines are taken (fewer when the chain ends first), and a
//   negative item count takes none;
// - item texts are cut to 36 characters, titles to 31, help file base names
//   to 8; negative lengths are 0;
// - item rows and columns are kept as unsigned 8-bit values, as the toolkit
//   takes its arguments, so a negative one lies off the screen; texts whose
//   place is off the screen are not written, and texts are cut at column 80
//   (see write_text);
// - boxes are clipped to the screen; negative box sizes are 0.
#include "mylib/menu.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "graphic/graphic.h"
#include "mylib/clipped_text.h"
#include "mylib/help.h"
#include "mylib/menufields.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "strings/strings.h"
#include "toolkit/colours.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kMaxItems = 30;
constexpr int kItemTextLength = 36;
constexpr int kTitleLength = 31;
constexpr int kHelpNameLength = 8;
constexpr std::uint8_t kNoLine = 99;

// Record kinds of the item lines.
constexpr int kSelectable = 1;
constexpr int kPromptLine = 3;
constexpr int kMessageLine = 4;
constexpr int kHelpReference = 5;
constexpr int kPopupBox = 6;

// Key codes as the console delivers them; function and cursor keys come as
// a 0 followed by a second code.
constexpr int kEnter = 13;
constexpr int kExtended = 0;

constexpr char kDefaultPrompt[] = "Enter Number  or Indicate with Arrows + Enter";
constexpr int kPromptColumn = 20;
constexpr int kPromptRow = 21;
constexpr char kDefaultMessage[] = "Invalid Selection - Hit Any Key to Continue";
constexpr int kMessageColumn = 19;
constexpr int kMessageRow = 23;
constexpr int kDefaultMessageBlanks = 43;
constexpr char kBeep[] = "\a\a";

// Storage for the menu being shown, filled from its header and item lines.
int menufg = 0;
int menubg = 0;
std::uint8_t boxattr = 0;
int titlefg = 0;
int titlebg = 0;
int nitems = 0;
char menutitle[kTitleLength + 1];
std::uint8_t itemkind[kMaxItems];
std::uint8_t itemrow[kMaxItems];
std::uint8_t itemcol[kMaxItems];
char itemtext[kMaxItems][kItemTextLength + 1];
std::uint8_t helpsel[kHelpEntries];
char helpname[kHelpEntries][kHelpNameLength + 1];
int nhelp = 0;  // help references stored so far

// State of one call.
bool popup = false;
std::uint8_t sellist[kMaxItems];
int nsel = 0;
int cursel = 0;
int savedsel = 0;
int curitem = 0;
int previtem = 0;
std::uint8_t promptline = kNoLine;
std::uint8_t badline = kNoLine;

// The attribute with which the inside of a pop-up box is cleared.
std::uint8_t color = 0;

// ---------------------------------------------------------------- colours

void menu_colours() {
  setcolor(menufg, menubg, kBright);
}

// The menu's colours with every rendition off first: blinking, too, after a message.
void fresh_menu_colours() {
  set_colours_afresh({.foreground = menufg, .background = menubg});
}

void title_colours() {
  setcolor(titlefg, titlebg, kBright);
}
void highlight_colours() {
  setcolor(kHighlight);
}
void message_colours() {
  setcolor(kMenuMessage);
}
void colour_reset() {
  setcolor(kNormal);
}

MenuLook look() {
  return MenuLook{menufg, menubg, titlefg, titlebg, boxattr};
}

// ---------------------------------------------------------------- keys

int read_code() {
  return platform::pc().dos_direct_input();
}

// One key code, read with the cursor hidden. The cursor is shown again also
// when the read ends the menu by an exception (Ctrl+C), so that the next
// screen does not take the hidden shape for the one to restore.
int read_key() {
  struct ShownAgain {
    ShownAgain() { cursor_off(); }
    ~ShownAgain() { cursor_on(); }
    ShownAgain(const ShownAgain&) = delete;
    ShownAgain& operator=(const ShownAgain&) = delete;
  } hidden;
  return read_code();
}

bool is_digit(int code) {
  return code >= '0' && code <= '9';
}

// ---------------------------------------------------------------- reading the menu

int clamped(int value, int most) {
  return std::clamp(value, 0, most);
}

void read_colours(const char* header) {
  menufg = number_field(header, 1, 2);
  menubg = number_field(header, 3, 2);
  boxattr = static_cast<std::uint8_t>(number_field(header, 5, 2));
  titlefg = number_field(header, 7, 2);
  titlebg = number_field(header, 9, 2);
}

// The screen frame, and the title centred in a box on rows 3 to 5.
void draw_full_screen(const char* header) {
  fresh_menu_colours();
  cls();
  draw_box('D', 'D', 1, 1, 80, 25, boxattr);
  const int name_length = number_field(header, 13, 1);
  const int title_at = 14 + name_length;
  copy_part(header, menutitle, static_cast<std::uint8_t>(title_at + 2),
            static_cast<std::uint8_t>(
                clamped(number_field(header, static_cast<std::uint8_t>(title_at), 2), kTitleLength)));
  const int length = static_cast<int>(std::strlen(menutitle));
  const int column = 39 - length / 2;
  draw_box('D', 'D', static_cast<std::uint8_t>(column), 3, static_cast<std::uint8_t>(length + 2), 3, boxattr);
  title_colours();
  write_text(column + 1, 4, menutitle);
}

// A single-line box, its size in the first four characters of the text
// (height, then width), the inside cleared to the attribute color.
void draw_popup_box() {
  const int height = std::max(number_field(itemtext[0], 0, 2), 0);
  const int width = std::max(number_field(itemtext[0], 2, 2), 0);
  draw_box('S', 'S', itemcol[0], itemrow[0], static_cast<std::uint8_t>(width),
           static_cast<std::uint8_t>(height), boxattr);
  fill_cells(' ', itemcol[0] + 1, itemrow[0] + 1, width - 2, height - 2, color);
}

void read_item(int i, const char* text) {
  const int kind = line_kind(text);
  const int length = number_field(text, 5, 2);
  if (kind == kSelectable) sellist[nsel++] = static_cast<std::uint8_t>(i);
  if (kind == kPromptLine) promptline = static_cast<std::uint8_t>(i);
  if (kind == kMessageLine) badline = static_cast<std::uint8_t>(i);
  if (kind == kHelpReference) {
    helpsel[nhelp] = static_cast<std::uint8_t>(number_field(text, 7, 2) - 1);
    copy_part(text, helpname[nhelp], 9, static_cast<std::uint8_t>(clamped(length - 2, kHelpNameLength)));
    ++nhelp;
  }
  itemkind[i] = static_cast<std::uint8_t>(kind);
  itemrow[i] = static_cast<std::uint8_t>(number_field(text, 1, 2));
  itemcol[i] = static_cast<std::uint8_t>(number_field(text, 3, 2));
  copy_part(text, itemtext[i], 7, static_cast<std::uint8_t>(clamped(length, kItemTextLength)));
  if (i == 0 && popup) draw_popup_box();
}

void write_item(int i) {
  write_text(itemcol[i], itemrow[i], itemtext[i]);
}

// The characters of a text that show on the screen: all but its line end.
int shown_length(const char* text) {
  return static_cast<int>(std::strcspn(text, "\n"));
}

// Draws the menu whose header the lookup left in start, and fills the
// storage from its lines.
void draw_menu() {
  const char* header = start->text();
  popup = start->line != nullptr && line_kind(start->line->text()) == kPopupBox;
  read_colours(header);
  if (!popup) draw_full_screen(header);
  menu_colours();
  nitems = clamped(number_field(header, 11, 2), kMaxItems);
  promptline = kNoLine;
  badline = kNoLine;
  nsel = 0;
  nhelp = 0;
  int taken = 0;
  for (start = start->line; taken < nitems && start != nullptr; start = start->line)
    read_item(taken++, start->text());
  nitems = taken;
  for (int i = 0; i < nitems; ++i)
    if (i != badline && itemkind[i] != kHelpReference && itemkind[i] != kPopupBox) write_item(i);
}

// ---------------------------------------------------------------- selection

// The place where the menu shows its invalid-entry and help messages.
int message_column() {
  return badline == kNoLine ? kMessageColumn : itemcol[badline];
}
int message_row() {
  return badline == kNoLine ? kMessageRow : itemrow[badline];
}

void invalid_entry() {
  if (popup) {
    platform::con_puts(kBeep);
    return;
  }
  message_colours();
  write_text(message_column(), message_row(), badline == kNoLine ? kDefaultMessage : itemtext[badline]);
  read_key();
  fresh_menu_colours();
  write_blanks(message_column(), message_row(),
               badline == kNoLine ? kDefaultMessageBlanks : shown_length(itemtext[badline]));
}

void write_prompt() {
  if (promptline == kNoLine) {
    write_text(kPromptColumn, kPromptRow, kDefaultPrompt);
  } else {
    write_item(promptline);
  }
}

// The number typed after a first digit: a second digit is taken at once,
// Enter ends a one-digit number; anything else makes it invalid (-1).
int typed_number(int first_key) {
  const int first = first_key - '0';
  const int key = read_key();
  if (key == kEnter) return first;
  if (key == kExtended) {
    read_code();
    return -1;
  }
  if (is_digit(key)) return first * 10 + (key - '0');
  return -1;
}

enum class HelpOutcome { NextPass, ShowAgain };

// F1: the help screen for the current selection, or why there is none.
HelpOutcome help_step() {
  const int entry = find_help_entry(helpsel, cursel);
  const char* message = kHelpNotAvailable;
  if (entry >= 0) {
    if (show_help_file(helpname[entry], look())) {
      read_key();
      savedsel = cursel;
      return HelpOutcome::ShowAgain;
    }
    message = kHelpFileMissing;
  }
  if (popup) {
    invalid_entry();
    return HelpOutcome::NextPass;
  }
  message_colours();
  write_text(message_column(), message_row(), message);
  read_key();
  fresh_menu_colours();
  write_blanks(message_column(), message_row(), kHelpMessageBlanks);
  return HelpOutcome::NextPass;
}

void move_highlight(int selection) {
  cursel = selection;
  previtem = curitem;
  curitem = sellist[cursel];
}

constexpr int kShowAgain = -1;

// Returns the number chosen, or kShowAgain after a help screen.
int selection_loop(int first) {
  cursel = first;
  curitem = previtem = sellist[cursel];
  for (;;) {
    menu_colours();
    write_item(previtem);
    highlight_colours();
    write_item(curitem);
    if (!popup) write_prompt();
    const int key = read_key();
    if (key == kEnter) return cursel + 1;
    if (key == kExtended) {
      const int code = read_code();
      if (code == platform::scan::F1) {
        if (help_step() == HelpOutcome::ShowAgain) return kShowAgain;
      } else if (code == platform::scan::Down || code == platform::scan::Right) {
        move_highlight((cursel + 1) % nsel);
      } else if (code == platform::scan::Up || code == platform::scan::Left) {
        move_highlight((cursel + nsel - 1) % nsel);
      } else {
        invalid_entry();
      }
    } else if (is_digit(key)) {
      const int number = typed_number(key);
      if (number >= 1 && number <= nsel) return number;
      invalid_entry();
    } else {
      invalid_entry();
    }
  }
}

int run_menu(int mode, const char* name) {
  std::fill(std::begin(helpsel), std::end(helpsel), kNoHelp);
  savedsel = 0;
  bool again = false;
  for (;;) {
    if (!find_menu(name)) return kMenuNotFound;
    draw_menu();
    if (mode == 2 || (popup && nsel == 0)) return kNothingToChoose;
    if (nsel == 0) {
      locate(1, 1);
      read_key();
      return kNothingToChoose;
    }
    const int chosen = selection_loop(again ? savedsel : 0);
    if (chosen != kShowAgain) return chosen;
    again = true;
  }
}

}  // namespace

int dispmenu(int mode, const char* name) {
  if (mode == 1) return load_menu_file(name);
  const int code = run_menu(mode, name);
  colour_reset();
  return code;
}
