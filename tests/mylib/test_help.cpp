// Help screens: F1 in a menu, the help references, the help file's box and
// text, the failure messages, and help files beyond the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mylib/help.h"
#include "mylib/menu.h"
#include "platform/headless.h"
#include "tests/mylib/menu_session.h"
#include "tests/support/support.h"

namespace {

using menu_testing::count_of;
using menu_testing::line;
using menu_testing::Session;
using testing_support::screen_dump;
using testing_support::TempDir;

std::string help_ref(const std::string& selection, const std::string& base) {
  return line(5, 0, 0, selection + base);
}

// A full-screen menu, white on blue with frame 31, three items, and its help
// references after them; the item count covers the references given.
std::string helped(const std::vector<std::string>& refs, const std::string& more = "") {
  const int count = 3 + static_cast<int>(refs.size()) + (more.empty() ? 0 : 1);
  char header[64];
  std::snprintf(header, sizeof header, "03744313344%02d6helped06Helped\n", count);
  std::string menu = header;
  menu += line(1, 8, 30, "Alpha") + line(1, 10, 30, "Beta") + line(1, 12, 30, "Gamma");
  for (const std::string& ref : refs) menu += ref;
  return menu + more;
}

// A pop-up with two items, white on red, frame 79; a box at row 9, column 20.
std::string popup(const std::string& ref) {
  return std::string("037417933410") + (ref.empty() ? "3" : "4") + "3ask\n" + line(6, 9, 20, "0530") +
         line(1, 10, 22, "Yes") + line(1, 11, 22, "No") + ref;
}

constexpr std::uint8_t kMenuAttr = 0x1F;
constexpr std::uint8_t kTitleAttr = 0x1E;
constexpr std::uint8_t kHighlightAttr = 0x0E;
constexpr std::uint8_t kMessageAttr = 0xCE;
constexpr std::uint8_t kFrame = 31;

class Help : public ::testing::Test {
 protected:
  Help() {
    dir.write("general.hlp", "0418 General help\nline one\nline two\n");
    dir.write("second.hlp", "0418 Second help\nabout Beta\n");
  }
  // The title of the help screen now shown: the text in its title box, on
  // row 5 between the box's sides.
  static std::string help_title(Session& session) {
    const std::string row = platform::screen_row(session.machine(), 5);
    const std::string side = "║";
    const std::size_t left = row.find(side, side.size());
    const std::size_t right = row.find(side, left + side.size());
    if (left == std::string::npos || right == std::string::npos) return "";
    return row.substr(left + side.size(), right - left - side.size());
  }
  TempDir dir;
};

// ---------------------------------------------------------------- finding the entry

TEST(HelpEntry, TheFirstEntryForTheSelectionOrForAllWins) {
  struct Case {
    std::vector<std::uint8_t> entries;
    int cursel;
    int found;
  };
  const Case cases[] = {
      {{kAllSelections, 1}, 1, 0},
      {{1, kAllSelections}, 1, 0},
      {{1, kAllSelections}, 0, 1},
      {{kNoHelp, kNoHelp, 2}, 2, 2},
      {{0, 1, 2}, 3, -1},
      {{kNoHelp, 31, 98}, 0, -1},  // from the numbers 00, 32 and 99
      {{29}, 29, 0},
      {{}, 0, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> helpsel(kHelpEntries, kNoHelp);
    std::copy(c.entries.begin(), c.entries.end(), helpsel.begin());
    EXPECT_EQ(find_help_entry(helpsel.data(), c.cursel), c.found) << testing::PrintToString(c.entries);
  }
}

TEST_F(Help, ANumber31ReferenceBeforeASpecificOneServesThatSelectionToo) {
  {
    Session session(dir, helped({help_ref("31", "general"), help_ref("02", "second")}), "{Down}{F1}");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_EQ(help_title(session), " General help ");
  }
  {
    Session session(dir, helped({help_ref("02", "second"), help_ref("31", "general")}), "{Down}{F1}");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_EQ(help_title(session), " Second help ");
  }
  {
    Session session(dir, helped({help_ref("02", "second"), help_ref("31", "general")}), "{F1}");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_EQ(help_title(session), " General help ");
  }
}

TEST_F(Help, ReferencesNumbered00Or32AndAboveFitNoSelection) {
  for (const char* keys : {"{F1}", "{Down}{F1}", "{Up}{F1}"}) {
    Session session(
        dir, helped({help_ref("00", "general"), help_ref("32", "general"), help_ref("99", "general")}), keys);
    EXPECT_FALSE(session.show(0, "helped")) << keys;
    EXPECT_TRUE(session.text_is(19, 23, kHelpNotAvailable, kMessageAttr)) << keys;
  }
}

// ---------------------------------------------------------------- the help screen

TEST_F(Help, TheHelpFileIsDrawnInABoxAcrossTheScreenWithItsTitleSetIntoTheTopLine) {
  Session session(dir, helped({help_ref("31", "general")}), "{F1}");
  EXPECT_FALSE(session.show(0, "helped"));
  // Rows 4 to 21 (R = 4, H = 18), the frame attribute of the menu.
  struct Glyph {
    int column, row;
    std::uint8_t ch;
  };
  // First line "0418 General help" and its line end: n = 18, the title box
  // at 39 - (18 - 4) / 2 = 32, 16 wide, rows 4 to 6.
  const Glyph frame[] = {{1, 4, 0xC9},   {80, 4, 0xBB}, {1, 21, 0xC8},  {80, 21, 0xBC}, {2, 4, 0xCD},
                         {79, 21, 0xCD}, {1, 12, 0xBA}, {80, 20, 0xBA}, {32, 4, 0xC9},  {47, 4, 0xBB},
                         {32, 6, 0xC8},  {47, 6, 0xBC}, {32, 5, 0xBA},  {47, 5, 0xBA},  {40, 6, 0xCD}};
  for (const Glyph& g : frame) {
    EXPECT_EQ(session.cell(g.column, g.row).ch, g.ch) << g.column << "," << g.row;
    EXPECT_EQ(session.cell(g.column, g.row).attr, kFrame) << g.column << "," << g.row;
  }
  EXPECT_TRUE(session.text_is(33, 5, " General help", kTitleAttr));
  EXPECT_TRUE(session.text_is(46, 5, " ", 7));
  EXPECT_TRUE(session.text_is(3, 7, "line one", kMenuAttr));
  EXPECT_TRUE(session.text_is(3, 8, "line two", kMenuAttr));
  // The rest of the inside is blank, light grey on black.
  EXPECT_TRUE(session.text_is(2, 5, std::string(30, ' '), 7));
  EXPECT_TRUE(session.text_is(2, 7, " ", 7));
  EXPECT_TRUE(session.text_is(11, 7, std::string(69, ' '), 7));
  EXPECT_TRUE(session.text_is(2, 20, std::string(78, ' '), 7));
  // Around the box the menu stays.
  EXPECT_EQ(session.cell(1, 22).ch, 0xBA);
  EXPECT_EQ(session.cell(36, 3).ch, 0xC9);
}

TEST_F(Help, TheTitleBoxIsCentredByTheLengthOfTheFirstLine) {
  struct Case {
    const char* first_line;
    int column, width;  // n with its line end: 39 - (n - 4) / 2, rounded down, and n - 2
  };
  const Case cases[] = {{"0418 General help\n", 32, 16},
                        {"0418 Second help\n", 33, 15},
                        {"0418 Long name\n", 34, 13},
                        {"0418 Bare\n", 36, 8},
                        {"0418 End", 37, 6}};  // the last line of its file, without a line end
  for (const Case& c : cases) {
    dir.write("title.hlp", c.first_line);
    Session session(dir, helped({help_ref("31", "title")}), "{F1}");
    EXPECT_FALSE(session.show(0, "helped"));
    const int right = c.column + c.width - 1;
    EXPECT_EQ(session.cell(c.column, 4).ch, 0xC9) << c.first_line;
    EXPECT_EQ(session.cell(right, 4).ch, 0xBB) << c.first_line;
    EXPECT_EQ(session.cell(c.column, 6).ch, 0xC8) << c.first_line;
    EXPECT_EQ(session.cell(right, 6).ch, 0xBC) << c.first_line;
    EXPECT_EQ(session.cell(c.column + 1, 5).ch, ' ') << c.first_line;
    EXPECT_EQ(session.cell(c.column + 2, 5).ch, static_cast<std::uint8_t>(c.first_line[5])) << c.first_line;
  }
}

TEST_F(Help, AfterTheKeyTheMenuIsShownAgainWithTheSameSelection) {
  {
    Session session(dir, helped({help_ref("31", "general")}), "{Down}{F1}x");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_EQ(count_of(session.output(), "\x1b[2J"), 2);  // drawn whole again
    EXPECT_EQ(session.cell(1, 4).ch, 0xBA);               // the help box is gone
    EXPECT_TRUE(session.text_is(30, 10, "Beta", kHighlightAttr));
    EXPECT_TRUE(session.text_is(30, 8, "Alpha", kMenuAttr));
  }
  struct Case {
    const char* keys;
    int code;
  };
  for (const Case& c : {Case{"{Down}{F1}x{Enter}", 2}, Case{"{Down}{Down}{F1}x{Up}{Enter}", 2},
                        Case{"{F1}x{F1}x{Down}{Enter}", 2}, Case{"{Up}{F1}x3{Enter}", 3}}) {
    Session session(dir, helped({help_ref("31", "general")}), c.keys);
    EXPECT_EQ(session.show(0, "helped"), c.code) << c.keys;
    const std::string out = session.output();
    EXPECT_EQ(out.substr(out.size() - 10), "\x1b[37;40;0m") << c.keys;
  }
}

TEST_F(Help, AHelpFileOfOnlyItsFirstLineShowsTheBoxAndTitle) {
  dir.write("bare.hlp", "0510 Bare\n");
  Session session(dir, helped({help_ref("31", "bare")}), "{F1}");
  EXPECT_FALSE(session.show(0, "helped"));
  EXPECT_EQ(session.cell(1, 5).ch, 0xC9);
  EXPECT_EQ(session.cell(80, 14).ch, 0xBC);
  // n = 10: the title box at 39 - 3 = 36, 8 wide.
  EXPECT_TRUE(session.text_is(37, 6, " Bare", kTitleAttr));
  EXPECT_EQ(session.cell(43, 5).ch, 0xBB);
  for (int row = 8; row <= 13; ++row) EXPECT_TRUE(session.text_is(2, row, std::string(78, ' '), 7)) << row;
  Session after(dir, helped({help_ref("31", "bare")}), "{F1}x{Enter}");
  EXPECT_EQ(after.show(0, "helped"), 1);
}

TEST_F(Help, AnEmptyHelpFileDrawsNothingAndWaitsForAKey) {
  dir.write("empty.hlp", "");
  Session waiting(dir, helped({help_ref("31", "empty")}), "{Down}{F1}");
  EXPECT_FALSE(waiting.show(0, "helped"));
  EXPECT_EQ(waiting.text(19, 23, 48), std::string(48, ' '));
  EXPECT_EQ(waiting.cell(1, 5).ch, 0xBA);
  Session after(dir, helped({help_ref("31", "empty")}), "{Down}{F1}x{Enter}");
  EXPECT_EQ(after.show(0, "helped"), 2);
  EXPECT_EQ(count_of(after.output(), "\x1b[2J"), 2);
}

TEST_F(Help, HelpFilesAreReadBesideTheMenuFileNotFromTheCurrentDirectory) {
  TempDir elsewhere;
  elsewhere.write("general.hlp", "0418 Wrong help\n");
  testing_support::ScopedCwd cwd(elsewhere.path());
  Session session(dir, helped({help_ref("31", "general")}), "{F1}");
  EXPECT_FALSE(session.show(0, "helped"));
  EXPECT_EQ(help_title(session), " General help ");
}

TEST_F(Help, AHelpBaseNameIsCutToEightCharacters) {
  dir.write("longhelp.hlp", "0418 Long name\n");
  Session session(dir, helped({help_ref("31", "longhelpname")}), "{F1}");
  EXPECT_FALSE(session.show(0, "helped"));
  EXPECT_EQ(help_title(session), " Long name ");
}

// ---------------------------------------------------------------- failures

// A help file that is no regular file is one that cannot be opened: its
// message at once, without waiting on a FIFO or showing a directory as an
// empty help file.
TEST_F(Help, AHelpFileThatIsNoRegularFileIsOneThatCannotBeOpened) {
  struct Case {
    const char* label;
    int (*make)(const char* path);
  };
  const Case cases[] = {
      {"a FIFO", [](const char* p) { return mkfifo(p, 0644); }},
      {"a directory", [](const char* p) { return mkdir(p, 0755); }},
      {"a link to /dev/zero", [](const char* p) { return symlink("/dev/zero", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir odd;
    ASSERT_EQ(c.make((odd.path() / "odd.hlp").c_str()), 0);
    Session session(odd, helped({help_ref("31", "odd")}), "{F1}");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_TRUE(session.text_is(19, 23, kHelpFileMissing, kMessageAttr));
  }
}

TEST_F(Help, AMissingHelpFileShowsItsMessageUntilAKeyThenBlanks) {
  const std::string marks = line(2, 23, 67, "|");
  {
    Session session(dir, helped({help_ref("31", "nofile")}, marks), "{F1}");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_TRUE(session.text_is(19, 23, kHelpFileMissing, kMessageAttr));
  }
  {
    Session session(dir, helped({help_ref("31", "nofile")}, marks), "{F1}x");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_TRUE(session.text_is(19, 23, std::string(48, ' '), kMenuAttr));
    EXPECT_TRUE(session.text_is(67, 23, "|", kMenuAttr));
    EXPECT_TRUE(session.text_is(30, 8, "Alpha", kHighlightAttr));
  }
  {
    // A menu with a message line shows it at the message line's place.
    Session session(dir, helped({help_ref("31", "nofile")}, line(4, 22, 5, "Oops")), "{F1}");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_TRUE(session.text_is(5, 22, kHelpFileMissing, kMessageAttr));
  }
  {
    Session session(dir, helped({help_ref("31", "nofile")}, line(4, 22, 5, "Oops")), "{F1}x");
    EXPECT_FALSE(session.show(0, "helped"));
    EXPECT_TRUE(session.text_is(5, 22, std::string(48, ' '), kMenuAttr));
    EXPECT_EQ(session.text(53, 22, 1), " ");
    EXPECT_EQ(session.text(19, 23, 43), std::string(43, ' '));
  }
  Session after(dir, helped({help_ref("31", "nofile")}), "{Down}{F1}x{Enter}");
  EXPECT_EQ(after.show(0, "helped"), 2);
}

TEST_F(Help, F1InAPopupShowsTheHelpScreenAndThenThePopupOverIt) {
  const std::string menus = helped({}) + popup(help_ref("31", "general"));
  {
    Session session(dir, menus, "{F1}");
    EXPECT_EQ(session.show(2, "helped"), kNothingToChoose);
    EXPECT_FALSE(session.show(0, "ask"));
    EXPECT_EQ(help_title(session), " General help ");
  }
  Session session(dir, menus, "{F1}x");
  EXPECT_EQ(session.show(2, "helped"), kNothingToChoose);
  EXPECT_FALSE(session.show(0, "ask"));
  EXPECT_EQ(count_of(session.output(), "\x1b[2J"), 1);
  // The pop-up box is drawn again over the help screen ...
  EXPECT_EQ(session.cell(20, 9).ch, 0xDA);
  EXPECT_TRUE(session.text_is(22, 10, "Yes", kHighlightAttr));
  EXPECT_TRUE(session.text_is(21, 11, " ", 0));
  // ... and the help screen, in the pop-up's colours, stays around it.
  EXPECT_EQ(session.cell(1, 4).ch, 0xC9);
  EXPECT_EQ(session.cell(1, 4).attr, 79);
  EXPECT_TRUE(session.text_is(33, 5, " General help", 0x4E));  // 33,41 bright
  EXPECT_TRUE(session.text_is(3, 7, "line one", 0x4F));        // 37,41 bright
  EXPECT_EQ(session.text(1, 21, 3), "╚══");
}

TEST_F(Help, F1InAPopupWithoutHelpBeeps) {
  for (const std::string& ref : {std::string(), help_ref("31", "nofile"), help_ref("02", "general")}) {
    Session session(dir, helped({}) + popup(ref), "{F1}2{Enter}");
    EXPECT_EQ(session.show(2, "helped"), kNothingToChoose);
    EXPECT_EQ(session.show(0, "ask"), 2);
    EXPECT_EQ(testing_support::bells_in_stdout(session.machine()), 2) << ref;
    EXPECT_EQ(session.output().find("Not Available"), std::string::npos) << ref;
    EXPECT_EQ(session.output().find("Could not"), std::string::npos) << ref;
  }
}

// ---------------------------------------------------------------- help files beyond the box and the screen

TEST_F(Help, LinesBeyondTheBoxAreWrittenOverItDownToRow25) {
  std::string text = "2005 Low\n";
  for (int i = 1; i <= 8; ++i) text += "text " + std::to_string(i) + "\n";
  dir.write("low.hlp", text);
  Session session(dir, helped({help_ref("31", "low")}), "{F1}");
  EXPECT_FALSE(session.show(0, "helped"));
  EXPECT_EQ(session.cell(1, 20).ch, 0xC9);
  EXPECT_EQ(session.text(1, 23, 9), "║ text 1 ");
  EXPECT_EQ(session.text(1, 24, 9), "╚═text 2═");  // over the bottom line of the box
  EXPECT_EQ(session.text(1, 25, 9), "╚═text 3═");  // over the menu's frame
  const std::string screen = screen_dump(session.machine());
  EXPECT_EQ(screen.find("text 4"), std::string::npos) << screen;
  // Not scrolled: the menu's title box is where it was drawn.
  EXPECT_EQ(session.cell(36, 3).ch, 0xC9);
  EXPECT_EQ(session.cell(36, 5).ch, 0xC8);
}

TEST_F(Help, ALineLongerThan79CharactersIsReadAsTwoLines) {
  const std::string long_line = std::string(79, 'a') + "bcdefg";
  dir.write("long.hlp", "0418 Long\n" + long_line + "\nnext\n");
  Session session(dir, helped({help_ref("31", "long")}), "{F1}");
  EXPECT_FALSE(session.show(0, "helped"));
  EXPECT_EQ(session.text(1, 7, 80), "║ " + std::string(78, 'a'));  // cut at column 80
  EXPECT_EQ(session.text(1, 8, 10), "║ bcdefg  ");
  EXPECT_EQ(session.text(1, 9, 7), "║ next ");
}

TEST_F(Help, FirstLinesOffTheScreenDrawOnlyWhatFallsOnIt) {
  struct Case {
    const char* first_line;
    int column, row, width;  // a piece of the screen to check
    const char* shown;       // what it shows
  };
  const Case cases[] = {
      {"2015 Deep\n", 1, 25, 5, "║ t3 "},     // the box runs past row 25: clipped there, text to row 25
      {"0010 Zero\n", 36, 1, 7, "  Zero "},   // row 0: no frame; the title and the inside from row 1
      {"-510 Above\n", 1, 1, 5, "╔ t4 "},     // above the screen: what reaches rows 1 to 3 is written
      {"3005 Below\n", 29, 8, 7, " Alpha "},  // below the screen: nothing at all
      {"24-3 Neg\n", 1, 24, 2, "╔ "},         // a negative height: the top corners only
      {"2599 Huge\n", 79, 25, 2, "═╗"},
      {"ab\n", 1, 3, 5, "║ t1 "},  // too short for its numbers: both read as 0
  };
  for (const Case& c : cases) {
    dir.write("odd.hlp", std::string(c.first_line) + "t1\nt2\nt3\nt4\n");
    Session session(dir, helped({help_ref("31", "odd")}), "{F1}");
    EXPECT_FALSE(session.show(0, "helped")) << c.first_line;
    EXPECT_EQ(session.text(c.column, c.row, c.width), c.shown)
        << c.first_line << screen_dump(session.machine());
    // Never scrolled: the menu frame's corner is still at the top left.
    EXPECT_EQ(session.text(1, 1, 1), "╔") << c.first_line;
  }
}

}  // namespace
