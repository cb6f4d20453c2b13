// The program's own menu-definition and help files: every menu the program
// asks for is there with the items its caller needs, the fields are counted
// right, the help files exist, and the set-up screen's menus leave its list
// and status line readable.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mylib/menu.h"
#include "mylib/menufields.h"
#include "platform/headless.h"
#include "screen/screen.h"
#include "tests/support/support.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;
using testing_support::data_dir;
using testing_support::screen_dump;

// The field test expects nine menu headers in the definition file, so a menu added there or
// removed needs both this list and that count changed.
const char* const kMenuNames[] = {"tmbrmain", "tmbrexit", "tmbrselc", "tmbrstat", "tmbrdoit",
                                  "tmbrmodl", "tmbrstrt", "tmbrend",  "tmbrvbox"};

// The shipped definitions loaded on a headless machine.
class Shipped {
 public:
  // Leaves a machine fed with the scripted keys and the definitions loaded. The result of loading
  // is kept for loaded(), because gtest's ASSERT macros cannot be used in a constructor.
  explicit Shipped(std::string_view script) {
    testing_support::reset_program();
    pc_ = std::make_unique<platform::HeadlessPc>(script);
    set_menu_directories({data_dir().string()});
    // Mode 1 takes the name of a definition file to load, while the tests pass a menu name with
    // mode 2 (draw) or mode 0 (wait for a choice).
    loaded_ = dispmenu(1, "TIMBRALE") != kMenuFileMissing;
  }
  // The destructor body runs before the members are destroyed, so the engine is reset while the
  // machine in pc_ still exists.
  ~Shipped() { reset_menu_engine(); }
  bool loaded() const { return loaded_; }
  // An empty result means the key script ran out while the engine still wanted a key; a value is
  // what dispmenu returned. Tests of the bare optional ask whether the call returned, not what it
  // returned, so even a returned 0 counts as true.
  std::optional<int> show(int mode, const char* name) {
    try {
      return dispmenu(mode, name);
    } catch (const platform::KeysExhausted&) {
      return std::nullopt;
    }
  }
  platform::Pc& machine() { return **pc_; }

 private:
  std::unique_ptr<platform::HeadlessPc> pc_;
  bool loaded_ = false;
};

// Splits at line feeds alone: binary mode keeps other bytes, so a carriage return would stay in
// the text and count in its length. A file that cannot be opened gives no lines, which callers
// check before using lines[0].
std::vector<std::string> file_lines(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string text; std::getline(in, text);) lines.push_back(text);
  return lines;
}

// The offset counts from 0, as in a C++ string: field(header, 11, 2) reads characters 11 and 12 of
// the line.
int field(const std::string& text, int first, int width) {
  return number_field(text.c_str(), static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(width));
}

// The item lines of a menu, as the engine takes them.
std::vector<std::string> item_lines(const char* name) {
  // Works on the chain the engine has loaded, so a Shipped object must be alive. The code relies
  // on a successful find_menu leaving start at the menu's header.
  std::vector<std::string> lines;
  if (!find_menu(name)) return lines;
  const int count = field(start->text(), 11, 2);
  // The header's count ends the walk, since the chain runs on into the lines after this menu; the
  // null test covers a count larger than what is left.
  for (strchain* node = start->line; node != nullptr && static_cast<int>(lines.size()) < count;
       node = node->line)
    lines.emplace_back(node->text());
  return lines;
}

// The help file F1 shows for a selection (1 for the first item): the first
// help reference of the menu that serves it, or of all (31).
std::string help_for(const char* name, int selection) {
  for (const std::string& text : item_lines(name)) {
    if (line_kind(text.c_str()) != 5) continue;
    // A help reference has the selection it serves at 7 and the file's base name from 9. Its
    // length field covers both, hence the minus 2: a length of 10 means a name of 8 characters.
    const int serves = field(text, 7, 2);
    // The first match wins, so a reference for all selections placed ahead of a specific one would
    // hide it.
    if (serves == selection || serves == 31) return text.substr(9, field(text, 5, 2) - 2);
  }
  return "";
}

// Gives the base names in file order, without the .hlp ending and with repeats kept. As with
// item_lines, the definitions must be loaded.
std::vector<std::string> help_files(const char* name) {
  std::vector<std::string> names;
  for (const std::string& text : item_lines(name))
    if (line_kind(text.c_str()) == 5) names.push_back(text.substr(9, field(text, 5, 2) - 2));
  return names;
}

TEST(ShippedMenus, EveryMenuTheProgramAsksForIsThere) {
  for (const char* name : kMenuNames) {
    // A new machine per name keeps one menu's state out of the next check. The script is empty, so
    // a menu that waited for a key in mode 2 would give no value and fail.
    Shipped menus("");
    ASSERT_TRUE(menus.loaded());
    EXPECT_EQ(menus.show(2, name), kNothingToChoose) << name;
  }
}

TEST(ShippedMenus, EachMenuOffersTheItemsItsCallerActsOn) {
  struct Case {
    const char* name;
    int items;         // the selectable items there must be
    bool exact;        // and no more
    bool over_screen;  // drawn over what the screen shows, without clearing it
  };
  // tmbrexit must have its first two items but may have more, so the check for one item too many
  // is skipped for it.
  const Case cases[] = {{"tmbrmain", 4, true, false},
                        {"tmbrexit", 2, false, true},
                        {"tmbrdoit", 5, true, true},
                        {"tmbrvbox", 1, true, true}};
  for (const Case& c : cases) {
    for (int n = 1; n <= c.items; ++n) {
      // For n = 3 the script is "3{Enter}", and show must return 3, the number the caller acts on.
      Shipped menus(std::to_string(n) + "{Enter}");
      EXPECT_EQ(menus.show(0, c.name), n) << c.name;
      // The sequence searched for is the ANSI code that erases the display. Finding none must
      // agree with over_screen, so a full-screen menu that failed to clear would fail here too.
      EXPECT_EQ(menus.machine().stdout_bytes().find("\x1b[2J") == std::string::npos, c.over_screen) << c.name;
    }
    if (c.exact) {
      // For tmbrmain this types 5 and Enter. The menu must still be waiting when the keys run out;
      // a return of any number, even that of another item, fails.
      Shipped menus(std::to_string(c.items + 1) + "{Enter}");
      EXPECT_FALSE(menus.show(0, c.name)) << c.name << ": item " << c.items + 1 << " was taken";
    }
  }
}

TEST(ShippedMenus, TheSetUpMenusShownOverTheListDoNotClearTheScreen) {
  for (const char* name : {"tmbrstat", "tmbrdoit", "tmbrmodl", "tmbrstrt", "tmbrend", "tmbrvbox"}) {
    Shipped menus("");
    // The return value does not matter here, as the test looks at the bytes the drawing sent out.
    menus.show(2, name);
    EXPECT_EQ(menus.machine().stdout_bytes().find("\x1b[2J"), std::string::npos) << name;
  }
}

TEST(ShippedMenus, EveryHelpFileNamedIsShippedAndShownOnF1) {
  // help_files reads the chain this object loaded. The machines made further down reset the same
  // engine when they go, so the lookups have to come before them.
  Shipped loaded("");
  for (const char* name : {"tmbrmain", "tmbrdoit"}) EXPECT_FALSE(help_files(name).empty()) << name;
  for (const char* name : kMenuNames)
    for (const std::string& base : help_files(name))
      EXPECT_TRUE(fs::exists(data_dir() / (base + ".hlp"))) << name << ": " << base << ".hlp";
  struct Case {
    const char* name;
    int items;
  };
  for (const Case& c : {Case{"tmbrmain", 4}, Case{"tmbrdoit", 5}}) {
    // i counts the presses of Down: with i = 2 the script is "{Down}{Down}{F1}", which asks for
    // help on item 3.
    for (int i = 0; i < c.items; ++i) {
      std::string keys;
      for (int k = 0; k < i; ++k) keys += "{Down}";
      Shipped menus(keys + "{F1}");
      EXPECT_FALSE(menus.show(0, c.name));  // waits on the help screen
      const std::string& out = menus.machine().stdout_bytes();
      EXPECT_EQ(out.find("Help Not Available"), std::string::npos) << c.name << " item " << i + 1;
      EXPECT_EQ(out.find("Could not open Help File"), std::string::npos) << c.name << " item " << i + 1;
      EXPECT_EQ(testing_support::bells_in_stdout(menus.machine()), 0) << c.name << " item " << i + 1;
    }
  }
}

// F1 follows the highlight: each item of the set-up menu, and items 1 to 3
// of the main menu, have a page of their own, whose title F1 shows; and
// every help file shipped is one a menu names.
TEST(ShippedMenus, HelpFollowsTheHighlight) {
  std::set<std::string> named;
  {
    Shipped loaded("");
    for (const char* name : kMenuNames)
      for (const std::string& base : help_files(name)) named.insert(base);
  }
  struct Case {
    const char* name;
    int own_pages;  // items 1 to this have a page each
  };
  for (const Case& c : {Case{"tmbrmain", 3}, Case{"tmbrdoit", 5}}) {
    std::set<std::string> pages;
    for (int item = 1; item <= c.own_pages; ++item) {
      std::string keys;
      for (int k = 1; k < item; ++k) keys += "{Down}";
      Shipped menus(keys + "{F1}");
      const std::string base = help_for(c.name, item);
      // insert reports false in second when the name is already in the set, which is how two items
      // sharing a page are caught.
      EXPECT_TRUE(pages.insert(base).second) << c.name << " item " << item << " shares " << base << ".hlp";
      const std::vector<std::string> lines = file_lines(data_dir() / (base + ".hlp"));
      ASSERT_FALSE(lines.empty()) << base;
      // A help file's first line holds the top row at 0, the height at 2, a blank at 4 and the
      // title from 5.
      const std::string title = lines[0].substr(5);
      const int top = field(lines[0], 0, 2);
      const int length = static_cast<int>(lines[0].size()) + 1;  // with its line end
      // This is the column of the blank before the title, so the title itself is read one further
      // right. For a 4-letter title the line has 9 characters and length is 10: 39 - 3 + 1 = 37,
      // and the title starts at column 38.
      const int title_column = 39 - (length - 4) / 2 + 1;
      EXPECT_FALSE(menus.show(0, c.name));  // waits on the help screen
      EXPECT_EQ(
          platform::screen_text(menus.machine(), title_column + 1, top + 1, static_cast<int>(title.size())),
          title)
          << c.name << " item " << item << "\n"
          << screen_dump(menus.machine());
    }
  }
  // The reverse check: a page left in the directory after its menu stopped naming it fails here.
  for (const auto& entry : fs::directory_iterator(data_dir())) {
    if (entry.path().extension() != ".hlp") continue;
    EXPECT_EQ(named.count(entry.path().stem().string()), 1u) << entry.path() << " is named by no menu";
  }
}

// The lengths and places written in the file match the texts, and every text
// and box lies on the screen (inside the frame for a full-screen menu).
TEST(ShippedMenus, FieldsAreCountedExactlyAndEverythingFitsTheScreen) {
  // Reads the file itself rather than the loaded chain, so the lengths are checked as they were
  // written.
  const std::vector<std::string> lines = file_lines(data_dir() / "TIMBRALE.h");
  ASSERT_FALSE(lines.empty());
  // Lines before the first header would be left out of the chain.
  EXPECT_EQ(lines[0].substr(0, 1), "0");
  int menus = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& header = lines[i];
    EXPECT_LE(header.size(), 79u) << header;
    // Other lines are passed over here because the loops below check a menu's items from its
    // header.
    if (header.empty() || line_kind(header.c_str()) != 0) continue;
    ++menus;
    const int name_length = field(header, 13, 1);
    const int count = field(header, 11, 2);
    ASSERT_LE(i + count, lines.size() - 1) << header;
    // A menu whose first item is a box line (kind 6) is a popup. Its header ends after the name,
    // while a full-screen header goes on with a two-digit title length and the title. With an
    // 8-letter name, a popup header has 22 characters; a full-screen one with a 20-letter title
    // has 44.
    const bool popup = count > 0 && line_kind(lines[i + 1].c_str()) == 6;
    if (popup) {
      EXPECT_EQ(static_cast<int>(header.size()), 14 + name_length) << header;
    } else {
      const int title_length = field(header, 14 + name_length, 2);
      EXPECT_EQ(static_cast<int>(header.size()), 16 + name_length + title_length) << header;
    }
    // The lines counted are the menu's, and the next one is not.
    for (int k = 1; k <= count; ++k) EXPECT_NE(line_kind(lines[i + k].c_str()), 0) << lines[i + k];
    const std::string& after = lines[i + count + 1];
    EXPECT_TRUE(line_kind(after.c_str()) == 0 || line_kind(after.c_str()) == 8 ||
                line_kind(after.c_str()) == 9)
        << header << ": the line after its items is " << after;
    for (int k = 1; k <= count; ++k) {
      const std::string& item = lines[i + k];
      const int kind = line_kind(item.c_str());
      const int row = field(item, 1, 2);
      const int column = field(item, 3, 2);
      const int length = field(item, 5, 2);
      // Seven characters come before the text: the kind, then row, column and length with two
      // digits each.
      EXPECT_EQ(static_cast<int>(item.size()), 7 + length) << item;
      EXPECT_LE(length, 36) << item;
      if (kind == 5) {
        // Less the two digits of the selection, the name must fit the 8 characters of a DOS base
        // name. A help reference is not held to the row and column limits below.
        EXPECT_LE(length - 2, 8) << item;
        continue;
      }
      if (kind == 6) {
        // The popup test looks at the first item alone, so a box further down would leave the menu
        // judged by the full-screen limits.
        EXPECT_EQ(k, 1) << item;
        const int height = field(item, 7, 2);
        const int width = field(item, 9, 2);
        // The last row is row + height - 1: a box at row 21 with height 5 ends on 25 and just
        // fits.
        EXPECT_TRUE(row >= 1 && height >= 2 && row + height - 1 <= 25) << item;
        EXPECT_TRUE(column >= 1 && width >= 2 && column + width - 1 <= 80) << item;
        continue;
      }
      // A full-screen menu keeps clear of its frame in columns 1 and 80 and rows 1 and 25. There a
      // text of 10 at column 70 ends on 79 and passes, and one of 11 fails.
      const int first_column = popup ? 1 : 2;
      const int last_column = popup ? 80 : 79;
      const int last_row = popup ? 25 : 24;
      EXPECT_TRUE(row >= (popup ? 1 : 2) && row <= last_row) << item;
      EXPECT_TRUE(column >= first_column && column + length - 1 <= last_column) << item;
    }
  }
  EXPECT_EQ(menus, 9);
}

TEST(ShippedMenus, HelpFilesFitTheirBoxes) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(data_dir())) {
    if (entry.path().extension() != ".hlp") continue;
    ++files;
    const std::vector<std::string> lines = file_lines(entry.path());
    ASSERT_FALSE(lines.empty()) << entry.path();
    const int top = field(lines[0], 0, 2);
    const int height = field(lines[0], 2, 2);
    EXPECT_TRUE(top >= 1 && height >= 5 && top + height - 1 <= 25) << entry.path();
    // Four rows of the box are not for text: the top frame, the title row, the line below it and
    // the bottom frame. A height of 20 leaves room for 16 lines.
    EXPECT_LE(static_cast<int>(lines.size()) - 1, height - 4)
        << entry.path() << ": more lines than the box holds";
    EXPECT_EQ(lines[0].substr(4, 1), " ") << entry.path() << ": the title starts with a blank";
    for (std::size_t k = 1; k < lines.size(); ++k)
      EXPECT_LE(lines[k].size(), 77u) << entry.path() << " line " << k + 1 << " runs into the frame";
  }
  // Without this, a directory with no help files would pass, as the loop would have nothing to
  // check.
  EXPECT_GE(files, 2);
}

// ---------------------------------------------------------------- the set-up screen

// A glyph shows unless it is drawn in the colour of its background.
bool shows(const platform::Cell& cell) {
  // Bits 0 to 2 hold the foreground and bits 4 to 6 the background; the brightness bit is left out
  // of the comparison. Attribute 0x70 shows, 0x77 does not.
  return (cell.attr & 0x07) != ((cell.attr >> 4) & 0x07);
}
bool is_frame_glyph(std::uint8_t ch) {
  // These are the box-drawing characters of code page 437, single, double and mixed.
  return ch >= 0xB3 && ch <= 0xDA;
}

int background(const platform::Cell& cell) {
  return (cell.attr >> 4) & 0x07;
}

// Every help screen is one whole panel: its frame unbroken, and every cell
// inside it, the title's too, on the background of the help text (the
// engine clears the inside grey on black and writes the text in the menu's
// colours, so the two must agree), in every item's help.
TEST(ShippedMenus, EveryHelpScreenIsOneWholePanel) {
  struct Case {
    const char* name;
    int items;
  };
  for (const Case& c : {Case{"tmbrmain", 4}, Case{"tmbrdoit", 5}}) {
    for (int item = 1; item <= c.items; ++item) {
      std::string keys;
      for (int k = 1; k < item; ++k) keys += "{Down}";
      Shipped menus(keys + "{F1}");
      const std::string base = help_for(c.name, item);
      ASSERT_FALSE(base.empty()) << c.name << " item " << item;
      const std::vector<std::string> lines = file_lines(data_dir() / (base + ".hlp"));
      ASSERT_FALSE(lines.empty()) << base;
      const int top = field(lines[0], 0, 2);
      const int bottom = top + field(lines[0], 2, 2) - 1;
      const int length = static_cast<int>(lines[0].size()) + 1;  // with its line end
      // The title has a small box of its own on the panel's top edge. A 4-letter title gives
      // length 10, so its sides stand at columns 36 and 43.
      const int title_left = 39 - (length - 4) / 2;
      const int title_right = title_left + length - 3;
      // Text starts at top + 3, so the bottom frame must lie below that for the panel to have a
      // text row at all.
      ASSERT_TRUE(top >= 1 && bottom <= 25 && bottom > top + 3) << base;
      EXPECT_FALSE(menus.show(0, c.name));  // waits on the help screen
      const platform::Pc& pc = menus.machine();
      const std::string where = c.name + std::string(" item ") + std::to_string(item) + ", " + base + ".hlp";

      for (int column = 1; column <= 80; ++column)
        for (int row : {top, bottom})
          EXPECT_TRUE(is_frame_glyph(pc.cell(column, row).ch))
              << where << ": frame broken at " << column << "," << row << "\n"
              << screen_dump(pc);
      for (int row = top; row <= bottom; ++row)
        for (int column : {1, 80})
          EXPECT_TRUE(is_frame_glyph(pc.cell(column, row).ch))
              << where << ": frame broken at " << column << "," << row;

      // Blanks are left out, so this gathers the background of the written text alone. The set
      // must end with exactly one member: two mean mixed colours, none means no text was shown.
      std::set<int> text_backgrounds;
      for (int row = top + 3; row < bottom; ++row)
        for (int column = 2; column < 80; ++column)
          if (pc.cell(column, row).ch != ' ') text_backgrounds.insert(background(pc.cell(column, row)));
      ASSERT_EQ(text_backgrounds.size(), 1u) << where << ": the text stands on more than one background";
      const int panel = *text_backgrounds.begin();
      int off_panel = 0;
      std::string first_off;
      for (int row = top + 1; row < bottom; ++row)
        for (int column = 2; column < 80; ++column) {
          // The sides of the title's box and the line under it may have their own colours, so they
          // are exempt. The cells between the sides on the title row are still checked.
          const bool title_frame = row <= top + 2 && column >= title_left && column <= title_right &&
                                   (row == top + 2 || column == title_left || column == title_right);
          if (title_frame || background(pc.cell(column, row)) == panel) continue;
          if (off_panel++ == 0) first_off = std::to_string(column) + "," + std::to_string(row);
        }
      EXPECT_EQ(off_panel, 0) << where << ": cells off the panel's background, the first at " << first_off
                              << "\n"
                              << screen_dump(pc);
    }
  }
}

std::string program_name(int i) {
  // Adding 100 and dropping the first digit keeps a leading zero: 3 becomes "103", then "03",
  // giving "Name03xxxx". These 10 characters make an entry of 13, which fits the 15 columns
  // between entries.
  return i % 3 == 0 ? "Name" + std::to_string(100 + i).substr(1) + "xxxx" : "Pad";
}

// What the set-up screen prints over "tmbrselc" and "tmbrstat".
void print_list_and_status() {
  setcolor(13, 44, 0);
  setcolor(13, 44, 1);
  locate(2, 24);
  platform::con_printf("File = %s", "tempfile.syx");
  locate(24, 24);
  platform::con_printf(" MODEL = %2u) %s", 3u, program_name(3).c_str());
  locate(50, 24);
  platform::con_printf(" START = %2u", 10u);
  locate(69, 24);
  platform::con_printf(" END = %2u", 12u);
  // Entries run across in fives: entry 7 goes to column 34, row 2, and entry 99 to column 64, row
  // 20, the last row of the list.
  for (int i = 0; i < 100; ++i) {
    locate(static_cast<std::uint8_t>(4 + 15 * (i % 5)), static_cast<std::uint8_t>(1 + i / 5));
    platform::con_printf("%2u)%s", static_cast<unsigned>(i), program_name(i).c_str());
  }
}

std::string entry_text(int i) {
  char text[32];
  // Must keep the same format as the list printed above, since the screen is compared with this
  // text.
  std::snprintf(text, sizeof text, "%2u)%s", static_cast<unsigned>(i), program_name(i).c_str());
  return text;
}

// Row 24 from column 2 on, with the gaps between the four printed pieces as blanks. A change of a
// column or text in print_list_and_status needs the same change here.
const std::string kStatus = "File = tempfile.syx    MODEL =  3) Name03xxxx    START = 10         END = 12";

TEST(ShippedMenus, TheSetUpScreenShowsTheListAndStatusLineWithNoFrameBrokenUnderThem) {
  Shipped menus("");
  // The order matters: the two menus go first, the list and status line are printed over them, and
  // tmbrdoit comes last, so that any damage it does would show. It is left waiting for a key.
  menus.show(2, "tmbrselc");
  menus.show(2, "tmbrstat");
  print_list_and_status();
  EXPECT_FALSE(menus.show(0, "tmbrdoit"));
  platform::Pc& pc = menus.machine();
  for (int i = 0; i < 100; ++i) {
    const std::string text = entry_text(i);
    EXPECT_EQ(platform::screen_text(pc, 4 + 15 * (i % 5), 1 + i / 5, static_cast<int>(text.size())), text);
  }
  EXPECT_EQ(platform::screen_text(pc, 2, 24, static_cast<int>(kStatus.size())), kStatus) << screen_dump(pc);
  // The check stops at row 20, where the list ends, because the menus below may show their frames.
  // A frame glyph coloured like its background is accepted.
  for (int row = 1; row <= 20; ++row)
    for (int column = 1; column <= 80; ++column) {
      const platform::Cell cell = pc.cell(column, row);
      EXPECT_FALSE(is_frame_glyph(cell.ch) && shows(cell))
          << "a piece of frame shows at " << column << "," << row << "\n"
          << screen_dump(pc);
    }
}

TEST(ShippedMenus, TheSetUpMenusStayInRows21To25AndLeaveTheStatusLine) {
  struct Case {
    const char* name;
    int mode;
    const char* keys;
  };
  for (const Case& c : {Case{"tmbrdoit", 2, ""}, Case{"tmbrmodl", 2, ""}, Case{"tmbrstrt", 2, ""},
                        Case{"tmbrend", 2, ""}, Case{"tmbrvbox", 0, "{Enter}"}}) {
    Shipped menus(c.keys);
    menus.show(2, "tmbrselc");
    menus.show(2, "tmbrstat");
    print_list_and_status();
    platform::Pc& pc = menus.machine();
    // Taken after the list and status line are printed, so the differences found below come from
    // the menu under test alone.
    const auto before = pc.video();
    EXPECT_TRUE(menus.show(c.mode, c.name)) << c.name;
    bool drew = false;
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        // Video memory holds two bytes per cell, the character and then its attribute, row by row.
        // Column 1 of row 24 is at (23 * 80 + 0) * 2 = 3680.
        const std::size_t at = static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2);
        const bool changed = before[at] != pc.video()[at] || before[at + 1] != pc.video()[at + 1];
        // Rows 21 to 23 and 25 are free for the menu. Noting a change there shows that it drew
        // something, as a menu that drew nothing would otherwise pass.
        if (row >= 21 && row != 24) {
          drew = drew || changed;
        } else {
          EXPECT_FALSE(changed) << c.name << " changed " << column << "," << row << "\n" << screen_dump(pc);
        }
      }
    EXPECT_TRUE(drew) << c.name;
  }
}

// ---------------------------------------------------------------- the program with its menus

class ShippedProgram : public ::testing::Test {
 protected:
  void TearDown() override { reset_menu_engine(); }  // the chain of the last run
  // dir must stay declared before cwd, which is built from its path. Members are destroyed in
  // reverse order, so cwd goes first, while the directory object still exists.
  testing_support::TempDir dir;
  testing_support::ScopedCwd cwd{dir.path()};
};

TEST_F(ShippedProgram, GeneratingAndSavingBeforeALoadShowTheGuardMessage) {
  for (const char* item : {"2{Enter}", "3{Enter}"}) {
    auto run = testing_support::run_program(item);
    EXPECT_FALSE(run.ended) << item;  // waits for a key at the message
    // The width of 42 is the exact length of the message, so the two must change together.
    EXPECT_EQ(platform::screen_text(run.machine(), 12, 19, 42), "No SYSEX File Loaded Yet, Do that first!!!")
        << item << "\n"
        << screen_dump(run.machine());
  }
}

TEST_F(ShippedProgram, ItemFourEndsTheProgram) {
  // Four ways to the same item: its digit, three steps down, the digit after both guard messages
  // have been dismissed with x, and Up from the first item, which has to wrap round to the last.
  for (const char* keys :
       {"4{Enter}", "{Down}{Down}{Down}{Enter}", "2{Enter}x3{Enter}x4{Enter}", "{Up}{Enter}"}) {
    auto run = testing_support::run_program(keys);
    // Fatal, because the ending and the final screen mean something only for a run that has ended.
    ASSERT_TRUE(run.ended) << keys;
    EXPECT_EQ(run.ending, Ending::Normal) << keys;
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(testing_support::trimmed_row(run.machine(), row), "") << keys;
  }
}

}  // namespace
