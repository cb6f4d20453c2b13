// The menu screens: drawing, the selection loop and its return codes, the
// prompt and message lines, colours, and files beyond the engine's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mylib/menu.h"
#include "platform/headless.h"
#include "screen/screen.h"
#include "tests/mylib/menu_session.h"
#include "tests/support/support.h"
#include "toolkit/toolkit.h"

namespace {

using menu_testing::count_of;
using menu_testing::line;
using menu_testing::Session;
using testing_support::screen_dump;
using testing_support::TempDir;

// ---------------------------------------------------------------- fixture files

std::string head(int fg, int bg, int frame, int tfg, int tbg, int count, const std::string& name,
                 const std::string& title = "") {
  // Room for the thirteen digits of the numbers, the name length and the name; the title's length
  // field is built in the same buffer afterwards, once the first part has been copied out.
  char text[128];
  // The leading 0 marks a header line. Numbers take two characters each, but the name length takes
  // one, so a name longer than 9 characters would shift the fields after it. head(37, 44, 31, 33,
  // 44, 4, "three", "Three") gives "03744313344045three05Three".
  std::snprintf(text, sizeof text, "0%02d%02d%02d%02d%02d%02d%zu%s", fg, bg, frame, tfg, tbg, count,
                name.size(), name.c_str());
  std::string header = text;
  // A menu without a title ends its header at the name, with no length field of 00; the pop-ups
  // here are written that way.
  if (!title.empty()) {
    std::snprintf(text, sizeof text, "%02zu", title.size());
    header += text + title;
  }
  return header + "\n";
}

// The box's size travels as the text of a kind 6 item line, height first. popup_box(9, 20, 6, 30)
// gives the text "0630" and so the line "60920040630". The box takes one of the lines in the
// header's count.
std::string popup_box(int row, int col, int height, int width) {
  char size[8];
  std::snprintf(size, sizeof size, "%02d%02d", height, width);
  return line(6, row, col, size);
}

// A full-screen menu: white on blue, frame 31 (bright white on blue), title
// yellow on blue; a text line and three selectable items.
const std::string kThreeLines =
    line(2, 6, 30, "Pick one") + line(1, 8, 30, "Alpha") + line(1, 10, 30, "Beta") + line(1, 12, 30, "Gamma");
// The count of 4 covers the text line as well as the three items, though just the items get
// numbers to choose by. Strings at namespace scope are initialised from top to bottom, so
// kThreeLines has to stand above this one.
const std::string kThree = head(37, 44, 31, 33, 44, 4, "three", "Three") + kThreeLines;

// With a single item the arrows have nowhere else to go, so each of them must come back to item 1.
const std::string kOne = head(37, 44, 31, 33, 44, 1, "one", "One") + line(1, 8, 30, "Only");

// Twelve items on rows 5 to 16. More than nine are needed to make a first digit ambiguous: after
// "1" the choice may still become 10, 11 or 12.
std::string twelve_items() {
  std::string menu = head(37, 44, 31, 33, 44, 12, "twelve", "Twelve");
  for (int i = 1; i <= 12; ++i) menu += line(1, 4 + i, 30, "Item " + std::to_string(i));
  return menu;
}
const std::string kTwelve = twelve_items();

// The second item in the file stands above the first on the screen.
const std::string kUpsideDown =
    head(37, 44, 31, 33, 44, 2, "upside", "Upside") + line(1, 10, 30, "Lower") + line(1, 5, 30, "Upper");

// A pop-up menu: white on red, frame 79 (bright white on red), a box at row
// 9, column 20, 6 rows high and 30 wide.
const std::string kAskLines = popup_box(9, 20, 6, 30) + line(2, 10, 22, "Really?") + line(1, 11, 22, "Yes") +
                              line(1, 12, 22, "No") + line(3, 13, 22, "Keys: 1 or 2");
// The count of 5 is the box, the text line, two items and the prompt line. The lines are kept
// apart from the header so that a test can add one more under a header that counts 6.
const std::string kAsk = head(37, 41, 79, 33, 41, 5, "ask") + kAskLines;

// Attributes as the console makes them from the engine's colours.
constexpr std::uint8_t kMenuAttr = 0x1F;       // 37,44 bright: bright white on blue
// The low four bits are the foreground and the high four the background: 0x1E is bright yellow
// (14) on blue (1).
constexpr std::uint8_t kTitleAttr = 0x1E;      // 33,44 bright: yellow on blue
// The highlight's colours are fixed, not taken from the header: the blue menus and the red pop-up
// are both checked against this value.
constexpr std::uint8_t kHighlightAttr = 0x0E;  // 33,40 bright: bright yellow on black
// 0xCE is blink (0x80), red background (0x40) and bright yellow (0x0E). The brightness is carried
// over from what was written before, so the value depends on the order in which the colours are
// sent.
constexpr std::uint8_t kMessageAttr = 0xCE;    // 33,41 blinking, still bright from the highlight
// The header gives the frame's colour as a finished attribute in decimal, unlike the other
// colours, which are escape sequence numbers. 31 is 0x1F, the same cell colour as kMenuAttr.
constexpr std::uint8_t kFrame = 31;
// 79 is 0x4F, which is also the colour of the pop-up's own text.
constexpr std::uint8_t kPopupFrame = 79;

// Ten characters long; the tests that look at the end of the output cut off exactly that many.
constexpr char kColourReset[] = "\x1b[37;40;0m";
// 45 characters with its two spaces after "Number", so at column 20 it reaches column 64.
constexpr char kDefaultPrompt[] = "Enter Number  or Indicate with Arrows + Enter";
// 43 characters, so at column 19 it covers columns 19 to 61; the tests for its removal count on
// that width.
constexpr char kDefaultMessage[] = "Invalid Selection - Hit Any Key to Continue";

// ---------------------------------------------------------------- running menus

class Menu : public ::testing::Test {
 protected:
  // A new directory for each test, shared by the sessions of that test. As a member of the fixture
  // it outlives the sessions made in the test body.
  TempDir dir;
};

// ---------------------------------------------------------------- return codes

TEST_F(Menu, ReturnsTheNumberOfTheItemChosen) {
  struct Case {
    // A reference, so the cases name the strings above without copying them; those live as long as
    // the program.
    const std::string& menu;
    const char* name;
    const char* keys;
    int code;
  };
  // One digit waits for another key, and Enter confirms it; a second digit completes the number
  // without Enter. That is why "12" returns 12 while "1{Enter}" returns 1. A typed number
  // overrides the highlight: after two Downs, "1{Enter}" still gives 1.
  const Case cases[] = {
      {kOne, "one", "{Enter}", 1},
      {kOne, "one", "{Down}{Up}{Left}{Right}{Enter}", 1},
      {kOne, "one", "1{Enter}", 1},
      {kOne, "one", "01", 1},
      {kThree, "three", "{Down}{Enter}", 2},
      {kThree, "three", "{Right}{Enter}", 2},
      {kThree, "three", "{Up}{Enter}", 3},  // from the first back to the last
      {kThree, "three", "{Left}{Enter}", 3},
      {kThree, "three", "{Down}{Down}{Down}{Enter}", 1},  // from the last on to the first
      {kThree, "three", "{Down}{Up}{Enter}", 1},
      {kThree, "three", "2{Enter}", 2},
      {kThree, "three", "03", 3},  // a second digit is taken at once
      {kThree, "three", "{Down}{Down}1{Enter}", 1},
      {kTwelve, "twelve", "12", 12},
      {kTwelve, "twelve", "1{Enter}", 1},
      {kTwelve, "twelve", "10", 10},
      {kTwelve, "twelve", "09", 9},
      {kUpsideDown, "upside", "2{Enter}", 2},
      {kUpsideDown, "upside", "{Down}{Enter}", 2},
      {kAsk, "ask", "{Down}{Enter}", 2},
      {kAsk, "ask", "2{Enter}", 2},
  };
  for (const Case& c : cases) {
    Session session(dir, c.menu, c.keys);
    EXPECT_EQ(session.show(0, c.name), c.code) << c.name << " " << c.keys;
    // An empty script shows that the choice fell on the last key. If "03" were decided at its
    // first digit, the 3 would be left over here.
    EXPECT_EQ(session.keys().keys_left(), 0u) << c.name << " " << c.keys;
  }
}

TEST_F(Menu, TheNumberCountsSelectableItemsInFileOrderNotScreenOrder) {
  Session session(dir, kUpsideDown, "{Down}");
  // An empty result means the keys ran out while the menu was still waiting. The checks after it
  // therefore see the screen as it stood at that wait; many tests below use a short script in this
  // way to stop a menu at a chosen moment.
  EXPECT_FALSE(session.show(0, "upside"));
  // Down from the first item in the file moves up the screen.
  EXPECT_TRUE(session.text_is(30, 5, "Upper", kHighlightAttr));
  EXPECT_TRUE(session.text_is(30, 10, "Lower", kMenuAttr));
}

TEST_F(Menu, InvalidEntriesShowTheMessageAndKeepTheSelection) {
  struct Case {
    const std::string& menu;
    const char* name;
    const char* keys;
  };
  // The ways to go wrong: a number below 1 or above the item count, ended by Enter or by a second
  // digit; a first digit followed by a key that is neither digit nor Enter; and a key that means
  // nothing to a menu. {F1} after a digit spoils the number, so it does not ask for help there.
  const Case cases[] = {
      {kThree, "three", "0{Enter}"}, {kThree, "three", "4{Enter}"}, {kThree, "three", "00"},
      {kThree, "three", "04"},       {kThree, "three", "1{Down}"},  {kThree, "three", "2{F1}"},
      {kThree, "three", "1a"},       {kThree, "three", "{Esc}"},    {kThree, "three", "a"},
      {kThree, "three", " "},        {kThree, "three", "{Home}"},   {kThree, "three", "{F2}"},
      {kTwelve, "twelve", "13"},     {kTwelve, "twelve", "1{Up}"},  {kTwelve, "twelve", "20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.keys);
    {
      // Waiting for the key that takes the message away.
      Session session(dir, c.menu, c.keys);
      EXPECT_FALSE(session.show(0, c.name));
      EXPECT_TRUE(session.text_is(19, 23, kDefaultMessage, kMessageAttr));
    }
    {
      // After that key the message is gone and the menu goes on; a second
      // code of the key that made the entry invalid is not left over.
      Session session(dir, c.menu, std::string(c.keys) + "x2{Enter}");
      // x takes the message away, then 2 and Enter choose. Were a second code of {F1} left in the
      // queue, it would remove the message instead; x would then be a new invalid entry, 2 would
      // dismiss that one, and Enter would return 1.
      EXPECT_EQ(session.show(0, c.name), 2);
      EXPECT_EQ(session.text(19, 23, 43), std::string(43, ' '));
      // Nothing left over means that the message took exactly one key.
      EXPECT_EQ(session.keys().keys_left(), 0u);
    }
  }
}

TEST_F(Menu, TheHighlightStaysWhereItWasAfterAnInvalidEntry) {
  // a is the invalid entry and x dismisses its message, so Enter acts on the highlight that {Down}
  // had put on item 2.
  Session session(dir, kThree, "{Down}ax{Enter}");
  EXPECT_EQ(session.show(0, "three"), 2);
}

TEST_F(Menu, APopupMenuBeepsAtInvalidEntriesAndShowsNoMessage) {
  // No key is spent on dismissing anything here: after each beep the next key is already a new
  // entry.
  Session session(dir, kAsk, "a{Esc}9{Enter}{F1}2{Enter}");
  EXPECT_EQ(session.show(0, "ask"), 2);
  // Four invalid entries at two bells each: a, {Esc}, 9 with its Enter, and {F1}, which finds no
  // help reference in this menu.
  EXPECT_EQ(testing_support::bells_in_stdout(session.machine()), 8);
  EXPECT_NE(session.output().find("\a\a"), std::string::npos);
  EXPECT_EQ(session.output().find("Invalid"), std::string::npos);
}

// ---------------------------------------------------------------- drawing

TEST_F(Menu, AFullScreenMenuClearsTheScreenAndFramesIt) {
  // With an empty script the menu is drawn, highlight and prompt included, and stops at its first
  // wait.
  Session session(dir, kThree, "");
  EXPECT_FALSE(session.show(0, "three"));
  // The colours have to be set before the clear, because the cleared cells take the colours in
  // force. The blank inside checked at the end of this test has the menu's blue for that reason.
  const std::string fresh_then_clear = "\x1b[37;44;0m\x1b[37;44;1m\x1b[2J";
  EXPECT_EQ(session.output().substr(0, fresh_then_clear.size()), fresh_then_clear);
  struct Glyph {
    int column, row;
    std::uint8_t ch;
  };
  const Glyph frame[] = {{1, 1, 0xC9},
                         {80, 1, 0xBB},
                         {1, 25, 0xC8},
                         {80, 25, 0xBC},
                         {40, 1, 0xCD},
                         {40, 25, 0xCD},
                         {1, 13, 0xBA},
                         {80, 13, 0xBA},
                         // The title box: 39 - 5/2 = column 37, 7 wide, rows 3 to 5.
                         {37, 3, 0xC9},
                         {43, 3, 0xBB},
                         {37, 5, 0xC8},
                         {43, 5, 0xBC},
                         {37, 4, 0xBA},
                         {43, 4, 0xBA},
                         {40, 3, 0xCD}};
  for (const Glyph& g : frame) {
    EXPECT_EQ(session.cell(g.column, g.row).ch, g.ch) << g.column << "," << g.row;
    EXPECT_EQ(session.cell(g.column, g.row).attr, kFrame) << g.column << "," << g.row;
  }
  EXPECT_TRUE(session.text_is(38, 4, "Three", kTitleAttr));
  EXPECT_TRUE(session.text_is(30, 6, "Pick one", kMenuAttr));
  EXPECT_TRUE(session.text_is(30, 8, "Alpha", kHighlightAttr));
  EXPECT_TRUE(session.text_is(30, 10, "Beta", kMenuAttr));
  EXPECT_TRUE(session.text_is(30, 12, "Gamma", kMenuAttr));
  EXPECT_TRUE(session.text_is(20, 21, kDefaultPrompt, kHighlightAttr));
  // The rest of the inside is cleared in the menu colours.
  EXPECT_TRUE(session.text_is(2, 2, std::string(78, ' '), kMenuAttr));
  EXPECT_TRUE(session.text_is(2, 24, std::string(78, ' '), kMenuAttr));
}

TEST_F(Menu, ModeTwoDrawsTheMenuCompleteWithoutHighlightOrPromptAndReturnsAtOnce) {
  // The second menu has a prompt line of its own, so both sources of a prompt are tried: the
  // default text and a line in the file.
  const std::string menu = kThree + head(37, 44, 31, 33, 44, 2, "prompted", "Prompted") +
                           line(1, 8, 30, "Item") + line(3, 20, 10, "My prompt");
  for (const char* name : {"three", "prompted"}) {
    Session session(dir, menu, "");
    EXPECT_EQ(session.show(2, name), kNothingToChoose) << name;
    EXPECT_EQ(session.keys().waits(), 0) << name;
    EXPECT_EQ(session.cell(1, 1).ch, 0xC9) << name;
    // Row 21 is where the default prompt would stand; just the two sides of the frame may be
    // there.
    EXPECT_EQ(testing_support::trimmed_row(session.machine(), 21), "║" + std::string(78, ' ') + "║") << name;
    // The whole screen is searched, since a highlight could turn up at an item as well as at a
    // prompt.
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column)
        EXPECT_NE(session.cell(column, row).attr, kHighlightAttr) << name << " " << column << "," << row;
  }
  Session session(dir, menu, "");
  session.show(2, "prompted");
  EXPECT_TRUE(session.text_is(30, 8, "Item", kMenuAttr));
  // In mode two a prompt line of the file is still written, but as ordinary text in the menu's
  // colours.
  EXPECT_TRUE(session.text_is(10, 20, "My prompt", kMenuAttr));
}

TEST_F(Menu, APopupIsDrawnOverTheScreenWithItsInsideClearedToBlack) {
  Session session(dir, kThree + kAsk, "");
  // Mode two puts a menu on the screen as a background and returns without reading a key, which
  // leaves the pop-up to be shown over it.
  EXPECT_EQ(session.show(2, "three"), kNothingToChoose);
  EXPECT_FALSE(session.show(0, "ask"));
  EXPECT_EQ(count_of(session.output(), "\x1b[2J"), 1);  // only the full-screen menu cleared
  struct Glyph {
    int column, row;
    std::uint8_t ch;
  };
  // Height and width include the border: 6 rows from row 9 end at row 14, and 30 columns from
  // column 20 end at column 49. The lines are single, where a full-screen menu has double ones.
  const Glyph box[] = {{20, 9, 0xDA}, {49, 9, 0xBF},  {20, 14, 0xC0}, {49, 14, 0xD9},
                       {21, 9, 0xC4}, {48, 14, 0xC4}, {20, 10, 0xB3}, {49, 13, 0xB3}};
  for (const Glyph& g : box) {
    EXPECT_EQ(session.cell(g.column, g.row).ch, g.ch) << g.column << "," << g.row;
    EXPECT_EQ(session.cell(g.column, g.row).attr, kPopupFrame) << g.column << "," << g.row;
  }
  // Inside: black on black where no text stands (Beta and Gamma of the menu
  // underneath are gone).
  EXPECT_TRUE(session.text_is(21, 10, " ", 0));
  // "Really?" ends at column 28, so these 20 cells run up to the right border at column 49.
  EXPECT_TRUE(session.text_is(29, 10, std::string(20, ' '), 0));
  EXPECT_TRUE(session.text_is(21, 13, " ", 0));
  EXPECT_TRUE(session.text_is(22, 13, "Keys: 1 or 2", 0x4F));  // prompt line, menu colours 37,41 bright
  EXPECT_TRUE(session.text_is(22, 11, "Yes", kHighlightAttr));
  EXPECT_TRUE(session.text_is(22, 12, "No", 0x4F));
  // Around the box the earlier screen stays.
  EXPECT_EQ(session.cell(1, 1).ch, 0xC9);
  EXPECT_TRUE(session.text_is(38, 4, "Three", kTitleAttr));
  EXPECT_TRUE(session.text_is(30, 8, "Alpha", kMenuAttr));
  // Column 50 is the first one to the right of the box and must keep the background of the menu
  // underneath.
  EXPECT_TRUE(session.text_is(50, 10, " ", kMenuAttr));
  // A pop-up writes no prompt of its own.
  EXPECT_EQ(count_of(session.output(), kDefaultPrompt), 0);
}

TEST_F(Menu, MovingTheHighlightRedrawsOnlyTheTwoItemsAndThePrompt) {
  Session session(dir, kThree, "{Down}");
  EXPECT_FALSE(session.show(0, "three"));
  const std::string out = session.output();
  EXPECT_EQ(count_of(out, "\x1b[2J"), 1);
  EXPECT_EQ(count_of(out, "Pick one"), 1);
  EXPECT_EQ(count_of(out, "Alpha"), 4);  // drawn, two writes of the first pass, losing the highlight
  EXPECT_EQ(count_of(out, "Beta"), 2);   // drawn, gaining the highlight
  EXPECT_EQ(count_of(out, "Gamma"), 1);
  // Once when the menu is first shown and once more after the move.
  EXPECT_EQ(count_of(out, kDefaultPrompt), 2);
  EXPECT_TRUE(session.text_is(30, 8, "Alpha", kMenuAttr));
  EXPECT_TRUE(session.text_is(30, 10, "Beta", kHighlightAttr));
  EXPECT_TRUE(session.text_is(30, 12, "Gamma", kMenuAttr));
}

TEST_F(Menu, TheHighlightFollowsTheArrows) {
  struct Case {
    const char* keys;
    int highlighted_row;
  };
  // Items stand on rows 8, 10 and 12. {Up} from the first wraps to row 12, and a second {Up} goes
  // on to row 10.
  const Case cases[] = {{"{Down}{Down}", 12}, {"{Up}", 12}, {"{Up}{Up}", 10}, {"{Right}{Left}", 8}};
  for (const Case& c : cases) {
    Session session(dir, kThree, c.keys);
    EXPECT_FALSE(session.show(0, "three"));
    // All three rows are checked, so a highlight left behind on an old item fails as well as a
    // missing new one. Column 31 lies within each of the three texts.
    for (int row : {8, 10, 12})
      EXPECT_EQ(session.cell(31, row).attr, row == c.highlighted_row ? kHighlightAttr : kMenuAttr)
          << c.keys << " row " << row;
  }
}

// ---------------------------------------------------------------- prompt and message lines

const std::string kLines = head(37, 44, 31, 33, 44, 7, "lines", "Lines") + line(1, 8, 30, "One") +
                           line(1, 10, 30, "Two") + line(3, 18, 10, "First prompt") +
                           line(3, 19, 10, "Last prompt") + line(4, 22, 10, "Old message") +
                           line(4, 23, 10, "Try again") + line(2, 23, 19, "|after");

TEST_F(Menu, OnlyTheLastPromptLineIsHighlightedAndReplacesTheDefault) {
  Session session(dir, kLines, "");
  EXPECT_FALSE(session.show(0, "lines"));
  EXPECT_TRUE(session.text_is(10, 18, "First prompt", kMenuAttr));
  EXPECT_TRUE(session.text_is(10, 19, "Last prompt", kHighlightAttr));
  // The place of the default prompt, in its full 45 characters, stays blank.
  EXPECT_EQ(session.text(20, 21, 45), std::string(45, ' '));
}

TEST_F(Menu, OnlyTheLastMessageLineIsHeldBackAndShownAtItsPlace) {
  {
    Session session(dir, kLines, "");
    EXPECT_FALSE(session.show(0, "lines"));
    // An earlier message line is drawn at once like ordinary text; the last one leaves its place
    // empty until it is needed.
    EXPECT_TRUE(session.text_is(10, 22, "Old message", kMenuAttr));
    EXPECT_EQ(session.text(10, 23, 9), std::string(9, ' '));
  }
  {
    Session session(dir, kLines, "x");
    EXPECT_FALSE(session.show(0, "lines"));
    EXPECT_TRUE(session.text_is(10, 23, "Try again", kMessageAttr));
    // "Try again" fills columns 10 to 18, so the mark begins right behind it. The 43 columns from
    // 19 are also the default message's place, which would have covered the mark.
    EXPECT_EQ(session.text(19, 23, 43), "|after" + std::string(37, ' '));  // no default message
  }
  {
    // The key takes it away with as many blanks as it has characters.
    Session session(dir, kLines, "xy");
    // x is the invalid entry and y the key that dismisses its message. Nine blanks end at column
    // 18; one more would wipe out the bar at column 19.
    EXPECT_FALSE(session.show(0, "lines"));
    EXPECT_TRUE(session.text_is(10, 23, std::string(9, ' '), kMenuAttr));
    EXPECT_TRUE(session.text_is(19, 23, "|after", kMenuAttr));
  }
}

TEST_F(Menu, TheDefaultMessageIsTakenAwayWithFortyThreeBlanks) {
  // Two marks just outside the message place.
  const std::string menu = head(37, 44, 31, 33, 44, 6, "three", "Three") + kThreeLines +
                           line(2, 23, 18, "<") + line(2, 23, 62, ">");
  // The message covers columns 19 to 61, so marks at 18 and 62 catch a blank too many on either
  // side.
  Session session(dir, menu, "xy");
  EXPECT_FALSE(session.show(0, "three"));
  EXPECT_TRUE(session.text_is(19, 23, std::string(43, ' '), kMenuAttr));
  EXPECT_TRUE(session.text_is(18, 23, "<", kMenuAttr));
  EXPECT_TRUE(session.text_is(62, 23, ">", kMenuAttr));
}

TEST_F(Menu, APopupWritesItsPromptLineOnceAndNeverItsMessageLine) {
  const std::string menu = head(37, 41, 79, 33, 41, 6, "ask") + kAskLines + line(4, 12, 30, "Bad key");
  // {Down} forces a redraw of the highlight, which in a pop-up must not write the prompt again; x
  // is an invalid entry, which must beep twice and leave the message line unshown.
  Session session(dir, menu, "{Down}x");
  EXPECT_FALSE(session.show(0, "ask"));
  const std::string out = session.output();
  EXPECT_EQ(count_of(out, "Keys: 1 or 2"), 1);
  EXPECT_EQ(count_of(out, "Bad key"), 0);
  EXPECT_TRUE(session.text_is(22, 13, "Keys: 1 or 2", 0x4F));
  EXPECT_EQ(testing_support::bells_in_stdout(session.machine()), 2);
}

// ---------------------------------------------------------------- nothing to choose, missing menus

TEST_F(Menu, WithoutSelectableItemsAPopupReturnsAtOnceAndAFullScreenMenuAfterAKey) {
  const std::string menus = head(37, 41, 79, 33, 41, 2, "note") + popup_box(9, 20, 4, 30) +
                            line(2, 10, 22, "Just a note") + head(37, 44, 31, 33, 44, 1, "page", "Page") +
                            line(2, 8, 30, "Just a page");
  {
    Session session(dir, menus, "");
    EXPECT_EQ(session.show(0, "note"), kNothingToChoose);
    // Zero waits: the pop-up did not even ask for a key, so the empty script is never felt.
    EXPECT_EQ(session.keys().waits(), 0);
    EXPECT_TRUE(session.text_is(22, 10, "Just a note", 0x4F));
  }
  {
    Session session(dir, menus, "");
    EXPECT_FALSE(session.show(0, "page"));  // waits for a key
    EXPECT_TRUE(session.text_is(30, 8, "Just a page", kMenuAttr));
    // With no item to highlight, the cursor rests at the top left corner during the wait.
    EXPECT_EQ(session.machine().cursor_column(), 1);
    EXPECT_EQ(session.machine().cursor_row(), 1);
  }
  {
    Session session(dir, menus, "x");
    EXPECT_EQ(session.show(0, "page"), kNothingToChoose);
  }
  {
    // Only one code is read: a function key's second code is left.
    Session session(dir, menus, "{F1}");
    EXPECT_EQ(session.show(0, "page"), kNothingToChoose);
    // A function key arrives as two codes. The first one ended the menu, so the next direct read
    // yields the second, the scan code of F1.
    EXPECT_EQ(session.machine().dos_direct_input(), platform::scan::F1);
  }
}

TEST_F(Menu, AMissingMenuReturns99AndDrawsNothing) {
  for (int mode : {0, 2}) {
    Session session(dir, kThree, "");
    // A machine on which nothing has been drawn, as the picture to compare with.
    const platform::Pc fresh(std::make_unique<platform::ScriptBackend>(std::vector<platform::Key>{}));
    // A name must match whole and in the same case: neither the beginning of "three" nor "Three",
    // which is the title, finds the menu.
    EXPECT_EQ(session.show(mode, "thre"), kMenuNotFound);
    EXPECT_EQ(session.show(mode, "Three"), kMenuNotFound);
    EXPECT_EQ(session.machine().video(), fresh.video());
    // One reset for each of the two calls and nothing else; the session cleared the output after
    // loading, so nothing from the loading counts.
    EXPECT_EQ(session.output(), std::string(kColourReset) + kColourReset);
  }
}

TEST_F(Menu, EveryCallEndsWithTheColourReset) {
  struct Case {
    const char* name;
    int mode;
    const char* keys;
    int code;
  };
  // 97 and 99 are written as numbers on purpose of comparison: were the engine's codes for nothing
  // to choose or a missing menu to change, these cases would fail even if the constants changed
  // along with them.
  const Case cases[] = {
      {"three", 0, "{Enter}", 1}, {"three", 0, "03", 3},        {"three", 2, "", kNothingToChoose},
      {"ask", 0, "2{Enter}", 2},  {"ask", 2, "", 97},           {"page", 0, "x", kNothingToChoose},
      {"none", 0, "", 99},        {"three", 0, "ax1{Enter}", 1}};
  for (const Case& c : cases) {
    Session session(dir, kThree + kAsk + head(37, 44, 31, 33, 44, 1, "page", "Page") + line(2, 8, 30, "Text"),
                    c.keys);
    EXPECT_EQ(session.show(c.mode, c.name), c.code) << c.name;
    const std::string out = session.output();
    // A shorter output would make the subtraction below wrap round to a huge position, so the test
    // has to stop here.
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(out.substr(out.size() - 10), kColourReset) << c.name << " " << c.keys;
  }
}

// The cursor as it is at each wait for a key.
class CursorWatch : public platform::Backend {
 public:
  explicit CursorWatch(std::string_view script) : keys_(platform::parse_keys(script)) {}
  platform::Key wait_key(const platform::Pc& pc) override {
    // Recorded before the check for keys left, so that a wait ending in KeysExhausted is counted
    // too.
    visible_at_wait.push_back(pc.cursor_visible());
    // The exception is the way out of a menu that would otherwise wait for ever at the end of the
    // script.
    if (next_ >= keys_.size()) throw platform::KeysExhausted();
    return keys_[next_++];
  }
  std::vector<bool> visible_at_wait;

 private:
  std::vector<platform::Key> keys_;
  std::size_t next_ = 0;
};

TEST_F(Menu, TheCursorIsHiddenWhileTheMenuWaitsAndShownAgainAfterwards) {
  testing_support::reset_program();
  auto backend = std::make_unique<CursorWatch>("xy{Down}1{Enter}");
  // Taken before the backend is moved into the machine, which owns it from then on; the pointer is
  // good as long as pc lives.
  CursorWatch* watch = backend.get();
  platform::ScopedPc pc(std::move(backend));
  testing_support::load_menus(dir, kThree);
  EXPECT_TRUE(pc->cursor_visible());
  EXPECT_EQ(dispmenu(0, "three"), 1);
  // Five waits, one for each key: x is invalid, y dismisses the message, then {Down}, 1 and Enter.
  // The cursor must stay hidden during the message's wait as well.
  EXPECT_EQ(watch->visible_at_wait, std::vector<bool>(5, false));
  EXPECT_TRUE(pc->cursor_visible());
  // This test runs without a Session, whose destructor would otherwise do this.
  reset_menu_engine();
}

// ---------------------------------------------------------------- files beyond the limits

TEST_F(Menu, AnItemCountBeyondTheLinesOfTheFileStopsAtItsEnd) {
  const std::string menu = head(37, 44, 31, 33, 44, 99, "short", "Short") + line(1, 8, 30, "A") +
                           line(1, 9, 30, "B") + line(1, 10, 30, "C");
  Session ok(dir, menu, "3{Enter}");
  EXPECT_EQ(ok.show(0, "short"), 3);
  // The 4 is within the header's 99 but beyond the three lines read, so the lines decide what is
  // valid.
  Session bad(dir, menu, "4{Enter}");
  EXPECT_FALSE(bad.show(0, "short"));
  EXPECT_TRUE(bad.text_is(19, 23, kDefaultMessage, kMessageAttr));
}

TEST_F(Menu, OnlyThirtyItemLinesAreTaken) {
  // Items 1 to 20 stand in column 5 on rows 2 to 21, the others in column 45 from row 2 again.
  // Item 30 is therefore on row 11 and item 31 would be on row 12.
  std::string menu = head(37, 44, 31, 33, 44, 35, "many", "Many");
  for (int i = 1; i <= 35; ++i)
    menu += line(1, 2 + (i - 1) % 20, i <= 20 ? 5 : 45, "Item" + std::to_string(i));
  menu += head(37, 44, 31, 33, 44, 99, "more", "More");  // a count over 30 that the lines do not reach
  for (int i = 1; i <= 40; ++i)
    menu += line(1, 2 + (i - 1) % 20, i <= 20 ? 5 : 45, "More" + std::to_string(i));
  {
    Session session(dir, menu, "30");
    EXPECT_EQ(session.show(0, "many"), 30);
    EXPECT_TRUE(session.text_is(45, 11, "Item30", kMenuAttr));
    EXPECT_EQ(session.text(45, 12, 6), "      ");  // item 31 is not drawn
  }
  {
    Session session(dir, menu, "31");
    EXPECT_FALSE(session.show(0, "many"));
    EXPECT_TRUE(session.text_is(19, 23, kDefaultMessage, kMessageAttr));
  }
  {
    // {Up} from the first item wraps to the last one taken, so the 30 returned is the number of
    // items kept out of 40. It also shows that a menu is found behind one whose surplus lines were
    // not taken.
    Session session(dir, menu, "{Up}{Enter}");
    EXPECT_EQ(session.show(0, "more"), 30);
  }
}

TEST_F(Menu, TextsAreCutToTheirStorage) {
  const std::string long_text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmn";  // 50
  const std::string long_title = "T123456789012345678901234567890XYZ";                 // 34
  // Both length fields say 99, more than the texts hold and more than the engine keeps, so the cut
  // comes from the storage and not from the file.
  const std::string menu =
      "0374431334401"
      "4long"
      "99" +
      long_title + "\n" + "1083099" + long_text + "\n";
  Session session(dir, menu, "");
  EXPECT_FALSE(session.show(0, "long"));
  // 36 characters are kept; the blank in the 37th cell shows that the text ends there.
  EXPECT_EQ(session.text(30, 8, 37), long_text.substr(0, 36) + " ");
  // 31 characters of title: the box starts at 39 - 15 and is 33 wide.
  EXPECT_EQ(session.text(24, 4, 34), "║" + long_title.substr(0, 31) + "║ ");
  // The right corner: 33 columns from column 24 end at column 56.
  EXPECT_EQ(session.cell(56, 3).ch, 0xBB);
}

TEST_F(Menu, NegativeAndHugeNumbersStayOffTheScreen) {
  // Numbers are two characters wide, so a sign leaves room for one digit: "1-10103Neg" is kind 1,
  // row -1, column 1, length 3. The count of 8 takes in all the lines, drawn or not.
  const std::string menu =
      "0374431334408"
      "4odds"
      "04Odds\n"
      "1-10103Neg\n"  // row -1
      "110-503Neg\n"  // column -5
      "1001003Off\n"  // row 0 (and the next two lines: row 26, column 81)
      "1261003Off\n"
      "1108103Off\n"
      "1999903Off\n"
      "11010-2Neg\n"  // a negative length: no text
      "1122003Yes\n";
  Session session(dir, menu, "");
  EXPECT_FALSE(session.show(0, "odds"));
  const std::string screen = screen_dump(session.machine());
  EXPECT_EQ(screen.find("Neg"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Off"), std::string::npos) << screen;
  EXPECT_TRUE(session.text_is(20, 12, "Yes", kMenuAttr));
  // All eight are selectable; the highlight on the first one is off the screen.
  Session choose(dir, menu, "8{Enter}");
  // "Yes" is the eighth line, and it keeps that number although none of the seven before it can be
  // seen.
  EXPECT_EQ(choose.show(0, "odds"), 8);
  // The count field here is "-3", and the 4 after it is the length of the name. The key x ends the
  // wait of a full-screen menu without items.
  Session none(dir, "03744313344-34none04None\n1083003Not\n", "x");
  EXPECT_EQ(none.show(0, "none"), kNothingToChoose);  // a negative count takes no lines
  EXPECT_EQ(screen_dump(none.machine()).find("Not"), std::string::npos);
}

TEST_F(Menu, TextsAtTheRightAndBottomEdgesAreCutAndNeverScrollTheScreen) {
  const std::string menu = head(37, 44, 31, 33, 44, 5, "edges", "Edges") +
                           line(1, 10, 70, "0123456789ABCDEFGHIJ") + line(2, 25, 70, "abcdefghijklmnopqrst") +
                           "2240205End\n" +  // length beyond the line
                           line(2, 24, 76, "wxyz") + line(2, 12, 75, "\t|");
  Session session(dir, menu, "");
  EXPECT_FALSE(session.show(0, "edges"));
  // From column 70 there is room for 11 characters up to column 80; the last of them replaces the
  // frame's side.
  EXPECT_EQ(session.text(70, 10, 11), "0123456789A");
  // The frame at the start of the next row is whole, so the rest of the text was dropped and not
  // wrapped.
  EXPECT_EQ(session.text(1, 11, 1), "║");
  EXPECT_EQ(session.text(70, 25, 11), "abcdefghijk");
  EXPECT_EQ(session.text(1, 24, 5), "║End ");
  EXPECT_EQ(session.text(76, 24, 5), "wxyz║");
  // The tab writes blanks from column 75 to 80, over the frame's side, and the bar after it falls
  // off the screen.
  EXPECT_EQ(session.text(75, 12, 6), "      ");
  EXPECT_EQ(session.text(1, 13, 1), "║");
  // Not scrolled: the frame and the title box are where they were drawn.
  EXPECT_EQ(session.cell(1, 1).ch, 0xC9);
  EXPECT_EQ(session.cell(37, 3).ch, 0xC9);
  EXPECT_EQ(platform::screen_lines(session.machine()).size(), 25u);
}

TEST_F(Menu, APopupBoxPastTheEdgesIsClipped) {
  // The box of "wide" would reach row 29 and column 99. The size of "neg" is written by hand as
  // "-1-1", a height and a width of -1.
  const std::string menus = kThree + head(37, 41, 79, 33, 41, 2, "wide") + popup_box(20, 70, 10, 30) +
                            line(1, 21, 72, "Edge item that is far too long") +
                            head(37, 41, 79, 33, 41, 2, "neg") + "6202004-1-1\n" + line(1, 22, 2, "X");
  Session session(dir, menus, "");
  EXPECT_EQ(session.show(2, "three"), kNothingToChoose);
  EXPECT_FALSE(session.show(0, "wide"));
  EXPECT_EQ(session.cell(70, 20).ch, 0xDA);
  EXPECT_EQ(session.cell(80, 20).ch, 0xC4);  // the line runs on; its corner is off the screen
  // The screen's last row still shows a side, not a bottom line, because the box would end four
  // rows further down.
  EXPECT_EQ(session.cell(70, 25).ch, 0xB3);
  EXPECT_TRUE(session.text_is(71, 25, std::string(10, ' '), 0));
  // "Edge item" is the part that fits into columns 72 to 80.
  EXPECT_TRUE(session.text_is(72, 21, "Edge item", kHighlightAttr));
  EXPECT_EQ(session.cell(1, 21).ch, 0xBA);  // nothing wrapped into column 1
  EXPECT_EQ(session.cell(1, 1).ch, 0xC9);
  Session negative(dir, menus, "");
  EXPECT_EQ(negative.show(2, "three"), kNothingToChoose);
  EXPECT_FALSE(negative.show(0, "neg"));
  EXPECT_EQ(negative.text(1, 20, 3), "║  ");  // no box, nothing cleared
  // The cell keeps the menu's blue; had the inside been cleared, it would be black on black.
  EXPECT_TRUE(negative.text_is(2, 20, " ", kMenuAttr));
}

}  // namespace
