// Ctrl+C, wherever the program waits for a key, ends it the way main-menu
// item 4 does: at once while nothing generated is unsaved, else through the
// exit menu. The screen it was pressed in is left without changing anything.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"
#include "timbrale/state.h"

namespace {

using dump_testing::fill_bank;
using dump_testing::image_of;
using testing_support::run_program;
using testing_support::ScopedCwd;
using testing_support::screen_dump;
using testing_support::TempDir;

// The final blank answers the wait at the load's outcome, so scripts built on this start again
// from the main menu.
const std::string kLoad = "1{Enter}{Enter} ";  // the offered tempfile.syx
// Item 2 opens the set-up menu, its item 4 the run box, and the next Enter goes on from there.
// Item 5 returns to the main menu with the new programs unsaved.
const std::string kGenerate = "2{Enter}4{Enter}{Enter}5{Enter}";
const std::string kExitQuestion = "New Programs Are Not Saved Yet!";
const std::string kMainTitle = "TIMBRALE  Main Menu";

// Looks for the text anywhere in a row, so the tests don't depend on where a menu stands. Rows
// count from 1.
bool screen_shows(const platform::Pc& pc, const std::string& text) {
  for (int row = 1; row <= platform::kRows; ++row)
    if (platform::screen_row(pc, row).find(text) != std::string::npos) return true;
  return false;
}

bool screen_blank(const platform::Pc& pc) {
  for (int row = 1; row <= platform::kRows; ++row)
    if (!testing_support::trimmed_row(pc, row).empty()) return false;
  return true;
}

class CtrlC : public ::testing::Test {
 protected:
  void SetUp() override {
    fill_bank(bank, 4);
    dir.write("tempfile.syx", image_of(bank));
  }
  TempDir dir;
  // Built from dir, so it must be declared after it; destruction in reverse order then ends it
  // while dir still exists.
  ScopedCwd cwd{dir.path()};
  Bank bank{};
};

struct Place {
  const char* label;
  std::string keys;  // they bring the program to the place; Ctrl+C follows
};

// Lets googletest print a failing parameter by its label. It has to stay in the namespace of Place
// to be found.
std::ostream& operator<<(std::ostream& out, const Place& p) {
  return out << p.label;
}

class CtrlCWithNothingUnsaved : public CtrlC, public ::testing::WithParamInterface<Place> {};

TEST_P(CtrlCWithNothingUnsaved, EndsAtOnce) {
  auto run = run_program(GetParam().keys + "{Ctrl+C}");
  ASSERT_TRUE(run.ended) << screen_dump(run.machine());
  EXPECT_EQ(run.ending, Ending::Normal);
  // No key left over shows that the program took the Ctrl+C itself and did not end earlier in the
  // script.
  EXPECT_EQ(run.pc->keys().keys_left(), 0u);
  EXPECT_TRUE(screen_blank(run.machine())) << screen_dump(run.machine());
  EXPECT_EQ(run.machine().console_attribute(), 0x07) << "the screen is cleared in normal colours";
}

// The guard message needs no load before it, the set-up screens do. The last place generates and
// then saves, which leaves nothing unsaved, so Ctrl+C ends at once there too.
const Place kPlacesBeforeARun[] = {
    {"MainMenu", ""},
    {"InvalidEntryMessage", "x"},
    {"HelpScreen", "{F1}"},
    {"GuardMessage", "2{Enter}"},
    {"LoadNameField", "1{Enter}ab"},
    {"LoadOutcome", "1{Enter}{Enter}"},
    {"SaveNameField", kLoad + "3{Enter}x"},
    {"SaveOutcome", kLoad + "3{Enter}{Enter}"},
    {"SetUpMenu", kLoad + "2{Enter}"},
    {"SetUpHelp", kLoad + "2{Enter}{F1}"},
    {"NumberField", kLoad + "2{Enter}1{Enter}5"},
    {"AfterAGenerationRunWasSaved", kLoad + kGenerate + "3{Enter}{Enter} "},
};

INSTANTIATE_TEST_SUITE_P(Places, CtrlCWithNothingUnsaved, ::testing::ValuesIn(kPlacesBeforeARun),
                         dump_testing::label_name<Place>);

class CtrlCWithProgramsUnsaved : public CtrlC, public ::testing::WithParamInterface<Place> {};

// The exit menu asks; its item 1 goes back to the main menu, item 2 ends,
// and Ctrl+C in it ends too.
TEST_P(CtrlCWithProgramsUnsaved, AsksThroughTheExitMenu) {
  // Each block below replays this whole script in a run of its own, adding only the answer to the
  // exit menu.
  const std::string pressed = kLoad + kGenerate + GetParam().keys + "{Ctrl+C}";
  {
    auto run = run_program(pressed);
    ASSERT_FALSE(run.ended);
    EXPECT_TRUE(screen_shows(run.machine(), kExitQuestion)) << screen_dump(run.machine());
  }
  {
    auto run = run_program(pressed + "1{Enter}");
    ASSERT_FALSE(run.ended);
    EXPECT_TRUE(screen_shows(run.machine(), kMainTitle)) << screen_dump(run.machine());
    // Going back neither saves nor discards: the programs still count as unsaved.
    EXPECT_EQ(saveflag, 1);
  }
  for (const char* leave : {"2{Enter}", "{Ctrl+C}"}) {
    auto run = run_program(pressed + leave);
    ASSERT_TRUE(run.ended) << leave << "\n" << screen_dump(run.machine());
    EXPECT_EQ(run.ending, Ending::Normal);
    EXPECT_TRUE(screen_blank(run.machine())) << leave;
    EXPECT_EQ(run.machine().console_attribute(), 0x07)
        << leave << ": the screen is cleared in normal colours";
    EXPECT_TRUE(dir.entries() == std::vector<std::string>{"tempfile.syx"}) << "nothing saved";
  }
}

// Every place here comes after a finished generation run, so even the run box, opened a second
// time, is left with programs unsaved.
const Place kPlacesAfterARun[] = {
    {"MainMenu", ""},
    {"HelpScreen", "{Down}{F1}"},
    {"LoadNameField", "1{Enter}ab"},
    {"SaveNameField", "3{Enter}x"},
    {"NumberField", "2{Enter}3{Enter}1"},
    {"RunBox", "2{Enter}4{Enter}"},
};

INSTANTIATE_TEST_SUITE_P(Places, CtrlCWithProgramsUnsaved, ::testing::ValuesIn(kPlacesAfterARun),
                         dump_testing::label_name<Place>);

// A screen left by Ctrl+C changes nothing: not the name offered next, not a
// number, not the files; and the next screen shows its cursor as usual.
TEST_F(CtrlC, AScreenLeftChangesNothing) {
  // Each Ctrl+C leads to the exit menu, and 1{Enter} goes back to the main menu for the next
  // screen: number field, save name, load name. The last 1{Enter} opens the load prompt, where the
  // keys run out.
  auto run = run_program(kLoad + kGenerate + "{Ctrl+C}1{Enter}" + "2{Enter}1{Enter}7{Ctrl+C}1{Enter}" +
                         "3{Enter}ab{Ctrl+C}1{Enter}" + "1{Enter}xy{Ctrl+C}1{Enter}" + "1{Enter}");
  ASSERT_FALSE(run.ended);
  // The 7 typed in the number field was never entered.
  EXPECT_EQ(model, 0);
  EXPECT_STREQ(fname, "tempfile.syx");
  EXPECT_EQ(saveflag, 1);
  EXPECT_TRUE(dir.entries() == std::vector<std::string>{"tempfile.syx"});
  const platform::Pc& pc = run.machine();
  EXPECT_EQ(platform::screen_text(pc, 12, 17, 27), "Enter File --> tempfile.syx") << screen_dump(pc);
  EXPECT_TRUE(pc.cursor_visible()) << "the cursor hidden by the menu that was left is shown again";
  // The prompt starts at column 12 and "Enter File --> " takes 15 characters, so 12 + 15 = 27 is
  // the first letter of the offered name.
  EXPECT_EQ(pc.cursor_column(), 27);
  EXPECT_EQ(pc.cursor_row(), 17);
}

TEST(CtrlCAtStart, EndsTheMenuFileNotFoundWait) {
  TempDir empty;
  ScopedCwd cwd(empty.path());
  auto run = run_program("ab{Ctrl+C}", {empty.path().string()});
  ASSERT_TRUE(run.ended);
  // The ending is the one Enter gives at this message, not Normal as from the menus.
  EXPECT_EQ(run.ending, Ending::MenuFileMissing);
  EXPECT_EQ(run.pc->keys().keys_left(), 0u);
}

}  // namespace
