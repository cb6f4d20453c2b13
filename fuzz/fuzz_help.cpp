// Help files: the input is the help file of a fixed full-screen menu and a
// fixed pop-up menu, each with a help reference for every selection. F1 on
// the second item shows it; the next key must bring the menu back with the
// second item still selected.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common.h"
#include "mylib/menu.h"
#include "platform/headless.h"

namespace {

constexpr std::string_view kMenus =
    "03744313344034fhlp09Help Test\n"
    "1083010First item\n"
    "1103011Second item\n"
    "500000631help\n"
    "03741793341044phlp\n"
    "61025040530\n"
    "1122703Yes\n"
    "1132702No\n"
    "500000631help\n"
    "9\n";

struct Machine {
  platform::ScriptBackend* keys;
  platform::ScopedPc pc;
  explicit Machine(std::string_view script)
      : keys(new platform::ScriptBackend(platform::parse_keys(script))),
        pc(std::unique_ptr<platform::Backend>(keys)) {}
};

void load_menus() {
  fuzz::reset_program();
  fuzz::write_file("TIMBRALE.h", kMenus);
  set_menu_directories({fuzz::scratch_dir()});
  Machine machine("");
  FUZZ_CHECK(dispmenu(1, "TIMBRALE") != kMenuFileMissing, "fixed menu file not loaded");
}

// A help file plain enough that its screen can be predicted: printable
// ASCII lines of at most 70 characters, a box from row R of height H with
// room for its title and for every text line.
struct PlainHelp {
  int top = 0;
  int height = 0;
  std::string title_line;  // the first line, line end included
  std::vector<std::string> text;
};

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool plain_help(std::string_view file, PlainHelp& help) {
  std::vector<std::string> lines;
  std::string current;
  for (const char c : file) {
    if (c == '\n') {
      lines.push_back(current + '\n');
      current.clear();
    } else if (c >= 32 && c <= 126) {
      current += c;
    } else {
      return false;
    }
    if (current.size() > 70) return false;
  }
  if (!current.empty()) lines.push_back(current);
  if (lines.empty()) return false;
  const std::string& first = lines.front();
  if (first.size() < 5 || !is_digit(first[0]) || !is_digit(first[1]) || !is_digit(first[2]) ||
      !is_digit(first[3]))
    return false;
  help.top = (first[0] - '0') * 10 + (first[1] - '0');
  help.height = (first[2] - '0') * 10 + (first[3] - '0');
  if (help.top < 1 || help.height < 4 || help.top + help.height - 1 > 25) return false;
  if (static_cast<int>(lines.size()) - 1 > help.height - 4) return false;
  help.title_line = first;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!line.empty() && line.back() == '\n') line.pop_back();
    help.text.push_back(line);
  }
  return true;
}

std::string at(int column, int row) {
  return "(" + std::to_string(column) + ", " + std::to_string(row) + ")";
}

// The help screen of a plain help file, as it stands while the engine waits
// for the key that ends it.
void check_help_screen(const platform::Pc& pc, const PlainHelp& help, bool check_colours) {
  const int top = help.top;
  const int bottom = help.top + help.height - 1;
  const struct {
    int column, row;
    std::uint8_t glyph;
  } corners[] = {{1, top, 0xC9}, {80, top, 0xBB}, {1, bottom, 0xC8}, {80, bottom, 0xBC}};
  for (const auto& corner : corners)
    FUZZ_CHECK(pc.cell(corner.column, corner.row).ch == corner.glyph,
               "help box corner missing at " + at(corner.column, corner.row));
  const platform::Cell inside = pc.cell(79, bottom - 1);
  FUZZ_CHECK(inside.ch == ' ' && inside.attr == 0x07, "help box inside not cleared at " + at(79, bottom - 1));

  const int n = static_cast<int>(help.title_line.size());
  const int title_column = 39 - (n - 4) / 2;
  std::string title = help.title_line.substr(4);
  if (!title.empty() && title.back() == '\n') title.pop_back();
  const std::string shown_title =
      platform::screen_text(pc, title_column + 1, top + 1, static_cast<int>(title.size()));
  FUZZ_CHECK(shown_title == title, "help title |" + shown_title + "| expected |" + title + "|");
  FUZZ_CHECK(pc.cell(title_column, top).ch == 0xC9, "title box missing at " + at(title_column, top));
  if (check_colours && !title.empty())
    FUZZ_CHECK(pc.cell(title_column + 1, top + 1).attr == 0x1E, "help title not in the title colours");

  for (std::size_t i = 0; i < help.text.size(); ++i) {
    const int row = top + 3 + static_cast<int>(i);
    const std::string& line = help.text[i];
    const std::string shown = platform::screen_text(pc, 3, row, static_cast<int>(line.size()));
    FUZZ_CHECK(shown == line,
               "help line " + std::to_string(i + 1) + " |" + shown + "| expected |" + line + "|");
    if (check_colours && !line.empty())
      FUZZ_CHECK(pc.cell(3, row).attr == 0x1F, "help text not in the menu colours at " + at(3, row));
  }
}

void run_menu(const char* name, bool popup, std::string_view help_file) {
  {
    Machine machine("{Down}{F1}x{Enter}");
    int result = 0;
    try {
      result = dispmenu(0, name);
    } catch (const platform::KeysExhausted&) {
      fuzz::fail(__FILE__, __LINE__, "dispmenu returned", std::string(name) + ": the keys ran out");
    }
    FUZZ_CHECK(result == 2, std::string(name) + ": returned " + std::to_string(result) + " instead of 2");
    FUZZ_CHECK(machine.keys->keys_left() == 0, std::string(name) + ": keys left over");
    FUZZ_CHECK(fuzz::stdout_ends_with(*machine.pc, fuzz::kColourReset), "no colour reset at the end");
    FUZZ_CHECK(machine.pc->cursor_visible(), std::string(name) + ": cursor left hidden");
    FUZZ_CHECK(fuzz::cursor_on_screen(*machine.pc), std::string(name) + ": cursor off the screen");
  }
  {
    // Stop while the help screen waits for its key, and look at it.
    Machine machine("{Down}{F1}");
    bool stopped = false;
    try {
      dispmenu(0, name);
    } catch (const platform::KeysExhausted&) {
      stopped = true;
    }
    FUZZ_CHECK(stopped, std::string(name) + ": returned without a key after the help screen");
    FUZZ_CHECK(fuzz::cursor_on_screen(*machine.pc),
               std::string(name) + ": cursor off the screen after the help");
    PlainHelp help;
    if (plain_help(help_file, help)) check_help_screen(*machine.pc, help, !popup);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view help_file(reinterpret_cast<const char*>(data), size);
  load_menus();
  fuzz::write_file("help.hlp", help_file);
  run_menu("fhlp", false, help_file);
  run_menu("phlp", true, help_file);
  reset_menu_engine();
  return 0;
}
