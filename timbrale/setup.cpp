// The generation set-up screen: the model and the target range, the names of
// the loaded programs, and the generation runs.
#include "timbrale/setup.h"

#include <cstdint>
#include <cstring>

#include "keyboard/keyboard.h"
#include "mylib/menu.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "timbrale/run.h"
#include "timbrale/state.h"
#include "toolkit/colours.h"
#include "toolkit/toolkit.h"

namespace {

char combname[kNameBytes + 1];  // one program name and its terminator
char holdparm[4];               // a number as typed: sign, two digits, terminator

constexpr std::uint8_t kStatusRow = 24;
constexpr std::uint8_t kListColumn = 4;
constexpr std::uint8_t kListStep = 15;
constexpr std::uint8_t kListEnd = 79;  // where the running column wraps to the next row
constexpr std::uint8_t kFieldDigits = 2;
constexpr std::uint8_t kBell = 7;

// Codes of "tmbrdoit".
constexpr int kModelEntry = 1;
constexpr int kStartEntry = 2;
constexpr int kEndEntry = 3;
constexpr int kGenerate = 4;
constexpr int kLeave = 5;

struct NumberEntry {
  const char* menu;
  std::uint8_t prompt_column;
  std::uint8_t blank_column;
  std::uint8_t field_column;
  std::int16_t* value;
};

// Indexed by the code of "tmbrdoit" minus 1.
const NumberEntry kEntries[] = {
    {"tmbrmodl", 2, 33, 34, &model},
    {"tmbrstrt", 25, 59, 60, &startarg},
    {"tmbrend", 45, 76, 77, &endtarg},
};

bool is_program(int number) {
  return number >= 0 && number < kPrograms;
}

// Takes the name of a program into combname: the bytes before the first
// zero byte, at most 10 of them.
void take_name(int program) {
  std::memset(combname, 0, kNameBytes);
  if (!is_program(program)) return;
  for (int i = 0; i < kNameBytes && parm[program][i] != 0; ++i)
    combname[i] = static_cast<char>(parm[program][i]);
}

// Name bytes go out as they are, except the control codes (below 32, and
// 127), which are shown as blanks: the console driver would act on them (an
// ESC would start an escape sequence and swallow text) and move the list and
// the status line out of place. The stored name is not changed. Reads no
// further than the text's array, terminated or not.
template <std::size_t N>
void print_shown(const char (&text)[N]) {
  static_assert(N <= kFileNameChars, "a file name or a program name");
  char shown[N + 1];
  std::size_t i = 0;
  for (; i < N && text[i] != '\0'; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    shown[i] = (byte < 32 || byte == 127) ? ' ' : text[i];
  }
  shown[i] = '\0';
  platform::con_printf("%s", shown);
}

void status_line() {
  locate(2, kStatusRow);
  platform::con_printf("File = ");
  print_shown(bankname);
  locate(24, kStatusRow);
  take_name(model);
  platform::con_printf(" MODEL = %2u) ", static_cast<unsigned>(model));
  print_shown(combname);
  locate(50, kStatusRow);
  platform::con_printf(" START = %2u", static_cast<unsigned>(startarg));
  locate(69, kStatusRow);
  platform::con_printf(" END = %2u", static_cast<unsigned>(endtarg));
}

void program_list() {
  std::uint8_t column = kListColumn;
  std::uint8_t row = 1;
  for (int i = 0; i < kPrograms; ++i) {
    if (column == kListEnd) {
      column = kListColumn;
      ++row;
    }
    take_name(i);
    locate(column, row);
    platform::con_printf("%2u)", static_cast<unsigned>(i));
    print_shown(combname);
    column = static_cast<std::uint8_t>(column + kListStep);
  }
}

// The typed text as a number: an optional minus sign and digits; a lone
// minus sign is 0.
int typed_number(const char* text) {
  const bool negative = *text == '-';
  if (negative) ++text;
  int value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + (*text - '0');
  return negative ? -value : value;
}

void bell() {
  if (beep_on != 0) platform::pc().dos_display_output(kBell);
}

// Only program numbers are taken: anything else leaves the number as it was
// and sounds the bell.
void enter_number(int code) {
  const NumberEntry& entry = kEntries[code - 1];
  dispmenu(2, entry.menu);
  setcolor(kHighlight);
  locate(entry.prompt_column, kStatusRow);
  platform::con_puts("ENTER # (00 - 99) -->");
  locate(entry.blank_column, kStatusRow);
  platform::con_puts("  ");
  input_integer(entry.field_column, kStatusRow, kNumberField, kFieldDigits, holdparm);
  if (holdparm[0] != '\0') {
    const int value = typed_number(holdparm);
    if (is_program(value)) {
      *entry.value = static_cast<std::int16_t>(value);
    } else {
      bell();
    }
  }
  if (code == kStartEntry && startarg > endtarg) endtarg = startarg;
  if (code == kEndEntry && endtarg < startarg) startarg = endtarg;
}

}  // namespace

void dogens() {
  combname[kNameBytes] = '\0';
  for (;;) {
    retcode = static_cast<std::int16_t>(dispmenu(2, "tmbrselc"));
    retcode = static_cast<std::int16_t>(dispmenu(2, "tmbrstat"));
    set_colours_afresh(kScreenText);
    status_line();
    program_list();
    retcode = static_cast<std::int16_t>(dispmenu(0, "tmbrdoit"));
    switch (retcode) {
      case kModelEntry:
      case kStartEntry:
      case kEndEntry:
        enter_number(retcode);
        break;
      case kGenerate:
        doit();
        dispmenu(0, "tmbrvbox");
        break;
      case kLeave:
      // Without the menu, or with nothing to choose in it, item 5 can never
      // be chosen: back to the driver instead of redrawing without end.
      case kMenuNotFound:
      case kNothingToChoose:
        return;
      default:
        break;
    }
  }
}
