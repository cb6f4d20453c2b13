// Menu-definition files: the input holds a menu file, then optionally the
// line "==help==" and a help file, then optionally the line "==keys==" and
// a key script (one key a byte, see keys_from_bytes). The file is loaded,
// and the first ten menus found in it, with "tmbrmain", are drawn in mode 2 and
// run in mode 0 with the keys; the help file stands for every help file the
// menus name.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common.h"
#include "mylib/menu.h"
#include "mylib/menufields.h"
#include "platform/headless.h"
#include "strings/strings.h"

namespace {

constexpr std::string_view kHelpSeparator = "\n==help==\n";
constexpr std::string_view kKeysSeparator = "\n==keys==\n";
constexpr std::size_t kMaxKeys = 64;
constexpr std::size_t kMaxMenus = 10;
constexpr std::size_t kMaxHelpFiles = 8;
constexpr int kMaxSelectable = 30;

// Used when the input brings no keys of its own: moves, help on two items,
// invalid entries of several sorts, and a choice by number.
constexpr std::string_view kDefaultKeys =
    "{Down}{F1}x{Up}{F1}x{Right}{Left}{Esc}x7{F1}x{F5}x0{Enter}x{Down}12";

struct Input {
  std::string_view menus;
  std::string_view help;
  std::vector<platform::Key> keys;
};

Input split(std::string_view data) {
  Input input;
  std::string_view rest = data;
  std::string_view keys;
  bool have_keys = false;
  if (const std::size_t at = rest.find(kKeysSeparator); at != std::string_view::npos) {
    keys = rest.substr(at + kKeysSeparator.size());
    rest = rest.substr(0, at);
    have_keys = true;
  }
  if (const std::size_t at = rest.find(kHelpSeparator); at != std::string_view::npos) {
    input.help = rest.substr(at + kHelpSeparator.size());
    rest = rest.substr(0, at);
  }
  input.menus = rest;
  input.keys =
      have_keys ? fuzz::keys_from_bytes(keys.substr(0, kMaxKeys)) : platform::parse_keys(kDefaultKeys);
  return input;
}

struct Machine {
  platform::ScriptBackend* keys;
  platform::ScopedPc pc;
  explicit Machine(std::vector<platform::Key> script)
      : keys(new platform::ScriptBackend(std::move(script))), pc(std::unique_ptr<platform::Backend>(keys)) {}
};

// The name a header line gives its menu: the length in column 13, the name
// from column 14.
std::string header_name(const char* text) {
  char name[10];
  copy_part(text, name, 14, static_cast<std::uint8_t>(number_field(text, 13, 1)));
  return name;
}

// The base names of help files the line chain refers to (kind-5 lines):
// both as written and cut to 8 characters, where they are usable file names.
std::vector<std::string> help_names() {
  std::vector<std::string> names;
  for (const strchain* node = startab; node != nullptr && names.size() < kMaxHelpFiles; node = node->line) {
    if (line_kind(node->text()) != 5) continue;
    const int length = number_field(node->text(), 5, 2) - 2;
    if (length < 0 || length > 40) continue;
    char name[41];
    copy_part(node->text(), name, 9, static_cast<std::uint8_t>(length));
    for (const std::string& candidate : {std::string(name), std::string(name).substr(0, 8)}) {
      if (candidate.find('/') != std::string::npos) continue;
      if (std::find(names.begin(), names.end(), candidate) == names.end()) names.push_back(candidate);
    }
  }
  if (names.size() > kMaxHelpFiles) names.resize(kMaxHelpFiles);
  return names;
}

// The names to show: those of the first headers of the chain, and the
// program's main menu.
std::vector<std::string> menu_names() {
  std::vector<std::string> names;
  for (const strchain* node = startab; node != nullptr && names.size() < kMaxMenus; node = node->next) {
    const std::string name = header_name(node->text());
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (std::find(names.begin(), names.end(), "tmbrmain") == names.end()) names.push_back("tmbrmain");
  return names;
}

// At most how many selectable items the menu whose header is in start can
// have: the kind-1 lines among the most lines an item count can take.
int selectable_bound() {
  int count = 0;
  int lines = 0;
  for (const strchain* node = start->line; node != nullptr && lines < 99; node = node->line, ++lines)
    if (line_kind(node->text()) == 1) ++count;
  return std::min(count, kMaxSelectable);
}

void check_cursor(const platform::Pc& pc, const std::string& what) {
  FUZZ_CHECK(fuzz::cursor_on_screen(pc), what + ": cursor left at (" + std::to_string(pc.cursor_column()) +
                                             ", " + std::to_string(pc.cursor_row()) + ")");
}

void check_ending(const platform::Pc& pc, const std::string& what) {
  FUZZ_CHECK(fuzz::stdout_ends_with(pc, fuzz::kColourReset), what + ": no colour reset at the end");
  check_cursor(pc, what);
}

void show(const std::string& name, const std::vector<platform::Key>& keys) {
  const bool found = find_menu(name.c_str());
  const int bound = found ? selectable_bound() : 0;
  const std::string what = "menu \"" + name + "\"";
  {
    Machine machine({});
    int result = 0;
    try {
      result = dispmenu(2, name.c_str());
    } catch (const platform::KeysExhausted&) {
      fuzz::fail(__FILE__, __LINE__, "mode 2 reads no key", what);
    }
    FUZZ_CHECK(result == (found ? kNothingToChoose : kMenuNotFound),
               what + " in mode 2 returned " + std::to_string(result));
    check_ending(*machine.pc, what + " in mode 2");
  }
  {
    Machine machine(keys);
    int result = 0;
    try {
      result = dispmenu(0, name.c_str());
    } catch (const platform::KeysExhausted&) {
      FUZZ_CHECK(found, what + ": a missing menu waited for a key");
      check_cursor(*machine.pc, what + " waiting for a key");
      return;
    }
    if (!found) {
      FUZZ_CHECK(result == kMenuNotFound, what + " is missing but returned " + std::to_string(result));
      FUZZ_CHECK(machine.keys->waits() == 0, what + " is missing but keys were read");
    } else {
      FUZZ_CHECK(result == kNothingToChoose || (result >= 1 && result <= bound),
                 what + " returned " + std::to_string(result) + " with at most " + std::to_string(bound) +
                     " selectable items");
    }
    FUZZ_CHECK(machine.pc->cursor_visible(), what + ": cursor left hidden");
    check_ending(*machine.pc, what);
  }
}

std::vector<std::string> written_help;

void forget_help_files() {
  for (const std::string& name : written_help) fuzz::remove_file(name);
  written_help.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = split(std::string_view(reinterpret_cast<const char*>(data), size));

  forget_help_files();
  fuzz::reset_program();
  fuzz::write_file("TIMBRALE.h", input.menus);
  set_menu_directories({fuzz::scratch_dir()});
  {
    Machine machine({});
    FUZZ_CHECK(dispmenu(1, "TIMBRALE") != kMenuFileMissing, "menu file not loaded");
    check_ending(*machine.pc, "loading");
  }

  for (const std::string& name : help_names()) {
    const std::string file = name + ".hlp";
    fuzz::write_file(file, input.help);
    written_help.push_back(file);
  }
  for (const std::string& name : menu_names()) show(name, input.keys);

  reset_menu_engine();
  return 0;
}
