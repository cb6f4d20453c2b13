// The clipped text writers: texts cut at column 80 and kept on their row,
// places off the screen, tabs and escapes, fills clipped to the screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "mylib/clipped_text.h"
#include "platform/headless.h"
#include "tests/support/support.h"

namespace {

class ScreenText : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::reset_program(); }
  std::string row(int r) { return platform::screen_row(*pc, r); }
  platform::HeadlessPc pc;
};

TEST_F(ScreenText, ATextIsCutAtColumn80AndNeverWrapsOrScrolls) {
  write_text(1, 1, "top");
  write_text(75, 10, "abcdefghij");
  EXPECT_EQ(row(10).substr(74), "abcdef");
  EXPECT_EQ(row(11), std::string(80, ' '));
  write_text(75, 25, "ABCDEFGHIJ\n");
  EXPECT_EQ(row(25).substr(74), "ABCDEF");
  EXPECT_EQ(row(1).substr(0, 3), "top");  // not scrolled
  EXPECT_EQ(pc->cursor_row(), 25);
  write_text(70, 24, "0123456789X\n");  // fills the row to column 80: the line end is dropped
  EXPECT_EQ(row(1).substr(0, 3), "top");
  write_text(5, 25, "end\n");  // the line end of the last row is dropped
  EXPECT_EQ(row(1).substr(0, 3), "top");
  EXPECT_EQ(row(25).substr(4, 3), "end");
}

TEST_F(ScreenText, ATextWhosePlaceIsOffTheScreenIsNotWritten) {
  const std::vector<std::string> blank(25, std::string(80, ' '));
  for (const auto& [column, r] :
       std::vector<std::pair<int, int>>{{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-3, 5}, {255, 255}})
    write_text(column, r, "x");
  EXPECT_EQ(platform::screen_lines(*pc), blank);
  EXPECT_EQ(pc->stdout_bytes(), "");
}

TEST_F(ScreenText, TabsStopEveryEightColumnsAndEscapesAreNotSent) {
  write_text(1, 3, "a\tb");
  EXPECT_EQ(row(3).substr(0, 10), "a       b ");
  write_text(75, 4, "x\ty");  // the tab runs to column 80; y falls off
  EXPECT_EQ(row(4).substr(74), "x     ");
  EXPECT_EQ(row(5), std::string(80, ' '));
  write_text(1, 6, "A\x1b[2JB");
  EXPECT_EQ(row(6).substr(0, 6), "A[2JB ");
  EXPECT_EQ(row(3).substr(0, 1), "a");  // nothing cleared
  write_text(1, 7, "abc\rX");
  EXPECT_EQ(row(7).substr(0, 3), "Xbc");
}

TEST_F(ScreenText, FillsAreClippedToTheScreen) {
  fill_cells('#', 78, 24, 10, 10, 0x70);
  EXPECT_EQ(row(24).substr(77), "###");
  EXPECT_EQ(row(25).substr(77), "###");
  EXPECT_EQ(row(1), std::string(80, ' '));  // nothing wrapped to the top
  fill_cells('#', -5, -5, 7, 7, 0x70);
  EXPECT_EQ(row(1).substr(0, 2), "# ");
  fill_cells('*', 10, 10, -2, 5, 0x70);
  fill_cells('*', 10, 10, 5, 0, 0x70);
  EXPECT_EQ(row(10), std::string(80, ' '));
}

}  // namespace
