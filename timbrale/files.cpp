// The load and save screens of dump files: the prompt, the name, the
// outcome line. Reading, checking and writing are in dumpfile.h.
#include "timbrale/files.h"

#include <cstring>

#include "keyboard/keyboard.h"
#include "mylib/toolkit.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "timbrale/dumpfile.h"
#include "timbrale/state.h"

namespace {

constexpr std::uint8_t kPromptColumn = 12;
constexpr std::uint8_t kPromptRow = 17;
constexpr std::uint8_t kNameColumn = 27;
constexpr std::uint8_t kOutcomeColumn = 12;
constexpr std::uint8_t kOutcomeRow = 19;
constexpr std::uint8_t kNameAttribute = 14;  // yellow on black
constexpr std::uint8_t kNameWidth = 12;
constexpr std::uint8_t kShiftTab = 15;  // extended code that ends the edit like Enter

const char* const kPrompt = "Enter File -->            ";

// The prompt line with the name in fname, then the edit of the name.
void ask_file_name() {
  setcolor(13, 44, 0);
  setcolor(13, 44, 1);
  locate(kPromptColumn, kPromptRow);
  platform::con_puts(kPrompt);
  locate(kNameColumn, kPromptRow);
  platform::con_printf("%s", fname);
  edit_line(fname, kNameColumn, kPromptRow, kNameAttribute, kNameWidth, 0, kShiftTab, 0, 'x');
}

void report(const char* outcome) {
  locate(kOutcomeColumn, kOutcomeRow);
  platform::con_puts(outcome);
  wait_key();
  cls();
}

}  // namespace

void loadfile() {
  ask_file_name();
  report(outcome_text(load_bank(fname)));
}

void savefile() {
  std::strcpy(fname, fxname);
  ask_file_name();
  report(outcome_text(save_bank(fname)));
}
