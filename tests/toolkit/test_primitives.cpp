// Screen primitives: colours and clearing, the cursor, filled rectangles and frames.
#include <gtest/gtest.h>

#include "graphic/graphic.h"
#include "platform/headless.h"
#include "screen/screen.h"
#include "tests/support/support.h"
#include "toolkit/toolkit.h"

namespace {

using platform::HeadlessPc;
using testing_support::screen_rows_are;

// Each test gets its own HeadlessPc, built as a member before SetUp runs. The toolkit keeps its
// settings in globals such as error_code and snow_protect, which outlive a test, so they are reset
// here and tests may leave them changed.
class Primitives : public ::testing::Test {
 protected:
  void SetUp() override { reset_toolkit_settings(); }
  HeadlessPc pc;
};

TEST_F(Primitives, SetcolorWritesExactlyItsSequence) {
  setcolor(33, 41, 5);
  setcolor(13, 44, 1);
  setcolor(-1, 1000, 0);
  // The numbers go out in argument order as plain decimals with no range check: -1 and 1000 appear
  // in the sequence as given.
  EXPECT_EQ(pc->stdout_bytes(), "\x1b[33;41;5m\x1b[13;44;1m\x1b[-1;1000;0m");
}

TEST_F(Primitives, ClsClearsInTheColoursLastSet) {
  setcolor(37, 44, 0);
  setcolor(37, 44, 1);
  cls();
  EXPECT_EQ(pc->stdout_bytes().substr(pc->stdout_bytes().size() - 4), "\x1b[2J");
  // Background 44 is blue, 1 in the high nibble; foreground 37 is white, 7, and bold adds 8, hence
  // 0x1F. The earlier call without bold would have left 0x17.
  EXPECT_EQ(pc->cell(1, 1).attr, 0x1F);
  EXPECT_EQ(pc->cell(80, 25).attr, 0x1F);
}

TEST_F(Primitives, LocatePlacesTheCursorOneBased) {
  // Column first, then row, the reverse of the ANSI cursor sequence; two different numbers make a
  // swap show.
  locate(12, 19);
  EXPECT_EQ(pc->cursor_column(), 12);
  EXPECT_EQ(pc->cursor_row(), 19);
}

TEST_F(Primitives, CursorOffTwiceThenOnStaysHidden) {
  ASSERT_TRUE(pc->cursor_visible());
  cursor_off();
  EXPECT_FALSE(pc->cursor_visible());
  cursor_on();
  EXPECT_TRUE(pc->cursor_visible());
  EXPECT_EQ(pc->cursor_start_line(), 6);
  EXPECT_EQ(pc->cursor_end_line(), 7);

  // The calls do not nest: after a second cursor_off, one cursor_on no longer brings the cursor
  // back.
  cursor_off();
  cursor_off();
  cursor_on();
  EXPECT_FALSE(pc->cursor_visible());
}

TEST_F(Primitives, CursorOnBeforeAnyCursorOffUsesScanLinesZero) {
  cursor_on();
  // cursor_on takes its lines from what cursor_off kept, not from the screen, so with nothing kept
  // both are 0.
  EXPECT_EQ(pc->cursor_start_line(), 0);
  EXPECT_EQ(pc->cursor_end_line(), 0);
}

TEST_F(Primitives, WholeScreenDoubleFrame) {
  draw_box('D', 'D', 1, 1, 80, 25, 0x1F);
  EXPECT_EQ(error_code, 0);
  // The line character is three bytes in UTF-8, so std::string's count-and-char constructor cannot
  // repeat it.
  const std::string top = "╔" + [] {
    std::string s;
    for (int i = 0; i < 78; ++i) s += "═";
    return s;
  }() + "╗";
  const std::string side = "║" + std::string(78, ' ') + "║";
  // Drops the two three-byte corners: of 80 * 3 = 240 bytes, the middle 234 are the 78 line
  // characters.
  const std::string bottom = "╚" + top.substr(3, top.size() - 6) + "╝";
  std::vector<std::string> expected = {top};
  for (int i = 0; i < 23; ++i) expected.push_back(side);
  expected.push_back(bottom);
  EXPECT_TRUE(screen_rows_are(*pc, 1, expected));
  EXPECT_EQ(pc->cell(1, 1).attr, 0x1F);
  EXPECT_EQ(pc->cell(40, 25).attr, 0x1F);
  EXPECT_EQ(pc->cell(2, 2).attr, 0x07);  // the interior is not touched
  EXPECT_TRUE(pc->interrupts_enabled());
}

TEST_F(Primitives, FrameStyles) {
  struct Case {
    std::uint8_t horizontal, vertical;
    const char* top;
    const char* middle;
    const char* bottom;
  };
  // The first letter chooses the horizontal lines, the second the vertical ones. Lower case counts
  // like upper, and 0 gives single lines.
  const Case cases[] = {
      {'S', 'S', "┌─┐", "│ │", "└─┘"}, {'s', 'S', "┌─┐", "│ │", "└─┘"}, {'D', 'S', "╒═╕", "│ │", "╘═╛"},
      {'S', 'D', "╓─╖", "║ ║", "╙─╜"}, {'d', 'd', "╔═╗", "║ ║", "╚═╝"}, {0, 0, "┌─┐", "│ │", "└─┘"},
  };
  for (const Case& c : cases) {
    HeadlessPc fresh;
    draw_box(c.horizontal, c.vertical, 5, 3, 3, 3, 0x07);
    EXPECT_EQ(platform::screen_text(*fresh, 5, 3, 3), c.top) << int(c.horizontal) << int(c.vertical);
    EXPECT_EQ(platform::screen_text(*fresh, 5, 4, 3), c.middle);
    EXPECT_EQ(platform::screen_text(*fresh, 5, 5, 3), c.bottom);
  }
}

TEST_F(Primitives, SmallestFrames) {
  draw_box('S', 'S', 1, 1, 2, 4, 7);   // width 2: no horizontal lines
  draw_box('S', 'S', 10, 1, 4, 2, 7);  // height 2: no vertical lines
  draw_box('S', 'S', 20, 1, 2, 2, 7);  // only corners
  EXPECT_TRUE(screen_rows_are(*pc, 1, {"┌┐       ┌──┐      ┌┐", "││       └──┘      └┘", "││", "└┘"}));
}

TEST_F(Primitives, DrawBoxReportsWhereItStopped) {
  struct Case {
    int column, row, width, height;
    std::uint8_t code;
    bool top_corners_drawn;
  };
  // Codes 1 to 4 stand for a bad row, column, width and height. Sizes below 2 fail, as do widths
  // over 80 and heights over 25. The height is judged only once the top corners are drawn, so code
  // 4 alone leaves marks on the screen.
  const Case cases[] = {
      {5, 0, 10, 5, 1, false}, {5, 26, 10, 5, 1, false}, {0, 5, 10, 5, 2, false}, {81, 5, 10, 5, 2, false},
      {5, 5, 0, 5, 3, false},  {5, 5, 1, 5, 3, false},   {5, 5, 81, 5, 3, false}, {5, 5, 10, 0, 4, true},
      {5, 5, 10, 1, 4, true},  {5, 5, 10, 26, 4, true},
  };
  for (const Case& c : cases) {
    HeadlessPc fresh;
    const auto blank = fresh->video();
    draw_box('D', 'D', static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row),
             static_cast<std::uint8_t>(c.width), static_cast<std::uint8_t>(c.height), 0x1F);
    EXPECT_EQ(error_code, c.code) << c.column << "," << c.row << " " << c.width << "x" << c.height;
    if (c.top_corners_drawn) {
      EXPECT_EQ(fresh->cell(c.column, c.row).ch, 0xC9);
      EXPECT_EQ(fresh->cell(c.column + c.width - 1, c.row).ch, 0xBB);
      EXPECT_EQ(fresh->cell(c.column + 1, c.row).ch, ' ');
    } else {
      EXPECT_EQ(fresh->video(), blank);
    }
  }
}

TEST_F(Primitives, FrameReachingPastTheScreenIsClipped) {
  // The frame would span columns 75 to 84 and rows 22 to 31; only columns up to 80 and rows up to
  // 25 appear, and clipping is no error.
  draw_box('S', 'S', 75, 22, 10, 10, 0x07);
  EXPECT_EQ(error_code, 0);
  EXPECT_EQ(pc->cell(75, 22).ch, 0xDA);
  EXPECT_EQ(pc->cell(80, 22).ch, 0xC4);
  EXPECT_EQ(pc->cell(75, 25).ch, 0xB3);
  // Nothing wrapped into the next row's first columns.
  EXPECT_EQ(pc->cell(1, 23).ch, ' ');
  // Screen memory runs on from row to row, so an unclipped right corner at column 84 of row 22
  // would land here.
  EXPECT_EQ(pc->cell(4, 23).ch, ' ');
}

TEST_F(Primitives, CharBoxFillsTheInteriorOfAFrame) {
  draw_box('D', 'D', 1, 1, 80, 25, 0x1F);
  // Filling with 'x' first proves that the second fill replaces both character and attribute. The
  // area ends at column 79, row 24, just inside the frame.
  char_box('x', 2, 2, 78, 23, 0x4E);
  char_box(' ', 2, 2, 78, 23, 7);
  for (int row = 2; row <= 24; ++row)
    for (int column = 2; column <= 79; ++column) {
      ASSERT_EQ(pc->cell(column, row).ch, ' ');
      ASSERT_EQ(pc->cell(column, row).attr, 7);
    }
  EXPECT_EQ(pc->cell(1, 2).ch, 0xBA);
  EXPECT_EQ(pc->cell(80, 24).ch, 0xBA);
  EXPECT_EQ(pc->cell(2, 25).ch, 0xCD);
}

TEST_F(Primitives, CharBoxWithNoWidthOrHeightWritesNothing) {
  // A nonzero start value shows that char_box leaves error_code alone, where a successful draw_box
  // sets it to 0.
  error_code = 7;
  const auto blank = pc->video();
  char_box('x', 3, 3, 0, 5, 0x1F);
  char_box('x', 3, 3, 5, 0, 0x1F);
  EXPECT_EQ(pc->video(), blank);
  EXPECT_EQ(error_code, 7);
}

TEST_F(Primitives, SnowProtectionOffStoresTheSameCells) {
  draw_box('S', 'D', 3, 3, 20, 8, 0x2E);
  char_box(0xB1, 4, 4, 18, 6, 0x13);
  const auto protected_cells = pc->video();
  // Later drawing goes to this newer machine, so the cells kept above come from the first run
  // only.
  HeadlessPc plain;
  snow_protect = 0;
  draw_box('S', 'D', 3, 3, 20, 8, 0x2E);
  char_box(0xB1, 4, 4, 18, 6, 0x13);
  EXPECT_EQ(plain->video(), protected_cells);
  EXPECT_TRUE(plain->interrupts_enabled());
}

}  // namespace
