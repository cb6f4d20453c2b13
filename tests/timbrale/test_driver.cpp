// The driver: start-up, the main-menu loop with its codes, the guard and the flags.
#include <gtest/gtest.h>

#include "tests/support/support.h"
#include "timbrale/state.h"

namespace {

using testing_support::run_program;
using testing_support::screen_rows_are;
using testing_support::TempDir;

// A main menu with a fifth item, and a pop-up exit menu.
const char* const kMenus =
    "03744313344058tmbrmain04Main\n"
    "1083006Load  \n"
    "1093006Gen   \n"
    "1103006Save  \n"
    "1113006End   \n"
    "1123006Fifth \n"
    "0374179334103"
    "8tmbrexit\n"
    "61025040530\n"
    "1132704Back\n"
    "1134003End\n";

const char* const kMainOnly =
    "03744313344048tmbrmain04Main\n"
    "1083006Load  \n"
    "1093006Gen   \n"
    "1103006Save  \n"
    "1113006End   \n";

class Driver : public ::testing::Test {
 protected:
  testing_support::ProgramRun run(const char* menus, std::string_view script,
                                  const std::function<void()>& prepare = {}) {
    dir.write("TIMBRALE.h", menus);
    return run_program(script, {dir.path().string()}, prepare);
  }
  TempDir dir;
};

TEST_F(Driver, MissingMenuFileShowsTheMessageAndWaitsForALine) {
  TempDir empty;
  auto result = run_program("ab{Enter}", {empty.path().string()});
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.ending, Ending::MenuFileMissing);
  // The typed characters echo after the message, as a console read does.
  EXPECT_TRUE(screen_rows_are(result.machine(), 1, {"", "", "", "   TIMBRALE  Menu File Not Foundab", ""}));
  EXPECT_EQ(result.machine().stdout_bytes().substr(0, 14), "\x1b[37;40;0m\x1b[2J");
}

TEST_F(Driver, MissingMenuFileWaitsUntilEnter) {
  TempDir empty;
  auto result = run_program("abc", {empty.path().string()});
  EXPECT_FALSE(result.ended);
}

TEST_F(Driver, MissingMainMenuEndsInAnOrderlyWay) {
  auto result =
      run("0374179334103"
          "8tmbrexit\n"
          "61025040530\n",
          "{Enter}");
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.ending, Ending::MainMenuMissing);
  EXPECT_TRUE(screen_rows_are(result.machine(), 4, {"   TIMBRALE  Main Menu Not Found in Menu File"}));
}

TEST_F(Driver, GenerateAndSaveBeforeALoadShowTheGuardMessage) {
  for (const char* item : {"2", "3"}) {
    auto result = run(kMenus, std::string(item) + "{Enter}");
    ASSERT_FALSE(result.ended);  // waiting for a key at the message
    EXPECT_EQ(platform::screen_text(result.machine(), 12, 19, 42),
              "No SYSEX File Loaded Yet, Do that first!!!")
        << testing_support::screen_dump(result.machine());
    EXPECT_EQ(result.machine().cursor_row(), 19);
    EXPECT_EQ(result.machine().cursor_column(), 12 + 42);
    EXPECT_EQ(loadflag, 0);
    EXPECT_EQ(saveflag, 0);
  }
}

TEST_F(Driver, AKeyAfterTheGuardMessageShowsTheMainMenuAgain) {
  auto result = run(kMenus, "2{Enter}x4{Enter}");
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.ending, Ending::Normal);
}

TEST_F(Driver, EndingWithoutUnsavedProgramsEndsAtOnceWithAClearedScreen) {
  auto result = run(kMenus, "4{Enter}");
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.ending, Ending::Normal);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(testing_support::trimmed_row(result.machine(), row), "");
  const std::string& out = result.machine().stdout_bytes();
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[2J");
}

TEST_F(Driver, UnsavedProgramsGoThroughTheExitMenu) {
  const auto unsaved = [] { saveflag = 1; };
  // Item 1 of the exit menu goes back to the main menu, which then waits.
  auto back = run(kMenus, "4{Enter}1{Enter}", unsaved);
  EXPECT_FALSE(back.ended);
  EXPECT_EQ(platform::screen_text(back.machine(), 30, 8, 4), "Load");
  EXPECT_EQ(testing_support::trimmed_row(back.machine(), 13).find("Back"), std::string::npos);
  // Item 2 ends without saving.
  auto end = run(kMenus, "4{Enter}2{Enter}", unsaved);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.ending, Ending::Normal);
  EXPECT_EQ(saveflag, 1);
  // Going back and then ending goes through the exit menu again.
  auto twice = run(kMenus, "4{Enter}1{Enter}4{Enter}2{Enter}", unsaved);
  EXPECT_TRUE(twice.ended);
}

TEST_F(Driver, ItemsBeyondFourEndWithoutTheExitMenu) {
  auto result = run(kMenus, "5{Enter}", [] { saveflag = 1; });
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.ending, Ending::Normal);
}

TEST_F(Driver, WithoutAnExitMenuUnsavedProgramsKeepTheProgramRunning) {
  auto result = run(kMainOnly, "4{Enter}4{Enter}", [] { saveflag = 1; });
  EXPECT_FALSE(result.ended);
}

}  // namespace

namespace {

// Menu files as a careless editor may leave them: a line of thousands of
// characters, no line end at the end. The program still starts and its main
// menu still works.
TEST_F(Driver, MalformedMenuFilesStillGiveAWorkingMainMenu) {
  const std::string main_menu = kMainOnly;
  const std::string cases[] = {
      std::string(6000, '#') + "\n" + main_menu, main_menu + "2" + std::string(6000, 'y') + "\n",
      main_menu.substr(0, main_menu.size() - 1),  // no line end after the last item
      "1083006Load  \n" + main_menu,              // an item line before the first header
  };
  for (const std::string& menus : cases) {
    auto result = run(menus.c_str(), "4{Enter}");
    ASSERT_TRUE(result.ended) << testing_support::screen_dump(result.machine());
    EXPECT_EQ(result.ending, Ending::Normal);
    auto shown = run(menus.c_str(), "");
    EXPECT_EQ(platform::screen_text(shown.machine(), 30, 11, 3), "End")
        << testing_support::screen_dump(shown.machine());
  }
}

}  // namespace
