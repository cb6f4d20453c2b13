// The load and save screens of dump files: the prompt, the name, the
// banks of state.h loaded and saved, the outcome line. Reading, checking
// and writing are the core's (dumpfile.h).
#include "timbrale/files.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "keyboard/keyboard.h"
#include "platform/localname.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "timbrale/dumpfile.h"
#include "timbrale/state.h"
#include "toolkit/colours.h"
#include "toolkit/toolkit.h"

namespace {

constexpr std::uint8_t kPromptColumn = 12;
constexpr std::uint8_t kPromptRow = 17;
constexpr std::uint8_t kNameColumn = 27;
constexpr std::uint8_t kOutcomeColumn = 12;
constexpr std::uint8_t kOutcomeRow = 19;
constexpr std::uint8_t kNameWidth = 12;
constexpr std::uint8_t kShiftTab = 15;  // extended code that ends the edit like Enter

const char* const kPrompt = "Enter File -->            ";

// The prompt line with the offered name, then the edit of it. fname takes
// the name once it is accepted, so that a screen left by Ctrl+C leaves it
// as it was.
void ask_file_name(const char* offered) {
  char typed[kFileNameChars];
  std::memcpy(typed, offered, sizeof typed);
  typed[kFileNameChars - 1] = '\0';
  set_colours_afresh(kScreenText);
  locate(kPromptColumn, kPromptRow);
  platform::con_puts(kPrompt);
  locate(kNameColumn, kPromptRow);
  platform::con_printf("%s", typed);
  edit_line(typed, kNameColumn, kPromptRow, kNameField, kNameWidth, 0, kShiftTab, 0, 'x');
  std::memcpy(fname, typed, sizeof fname);
}

void report(const char* outcome) {
  locate(kOutcomeColumn, kOutcomeRow);
  platform::con_puts(outcome);
  wait_key();
  cls();
}

// fname, typed in code page 437, as the file system's name for it; nothing
// when the locale has no character for one of its codes, which makes it a
// name that cannot be opened.
std::optional<std::string> system_name() {
  return platform::cp437_to_locale(fname);
}

// Loads the dump file at path into the banks: checked whole first, it then
// replaces buff2, parm and parm2 and sets loadflag. A failed load changes
// nothing but buff, bytes and inhandle.
LoadResult load_bank(const char* path) {
  LoadResult outcome;
  inhandle = open_dump(path, outcome);
  if (inhandle < 0) return outcome;
  Bank scratch;
  outcome = read_open_dump(inhandle, buff, bytes, scratch);
  if (outcome.outcome != LoadOutcome::Loaded) return outcome;
  std::memcpy(buff2, buff, kDumpBytes);
  std::memcpy(parm, scratch, sizeof parm);
  std::memcpy(parm2, parm, sizeof parm2);
  loadflag = 1;
  return outcome;
}

// Saves parm2 as a new dump file at path: packed into buff2 behind the
// loaded header, written with the core's writer; a successful save clears
// saveflag.
SaveResult save_bank(const char* path) {
  if (name_exists(path)) return {SaveOutcome::Exists, EEXIST};
  pack_bank(parm2, buff2);
  DumpWrite write;
  SaveResult outcome = prepare_dump(path, write);
  if (outcome.outcome == SaveOutcome::Written) {
    outcome = commit_dump(write, buff2);
    outhandl = write.descriptor();
  }
  if (outcome.outcome == SaveOutcome::Written) {
    bytes = kDumpBytes;
    saveflag = 0;
  } else if (outcome.outcome == SaveOutcome::CannotWrite) {
    bytes = -1;  // the write fell short or failed
  }
  return outcome;
}

LoadOutcome load_typed() {
  const std::optional<std::string> path = system_name();
  if (!path) return LoadOutcome::CannotOpen;
  const LoadOutcome outcome = load_bank(path->c_str()).outcome;
  if (outcome == LoadOutcome::Loaded) std::memcpy(bankname, fname, sizeof bankname);
  return outcome;
}

SaveOutcome save_typed() {
  const std::optional<std::string> path = system_name();
  if (!path) return SaveOutcome::CannotOpen;
  const SaveOutcome outcome = save_bank(path->c_str()).outcome;
  if (outcome == SaveOutcome::Written) std::memcpy(bankname, fname, sizeof bankname);
  return outcome;
}

}  // namespace

void loadfile() {
  ask_file_name(fname);
  report(outcome_text(load_typed()));
}

void savefile() {
  ask_file_name(fxname);
  report(outcome_text(save_typed()));
}
