// The whole program, headless: the driver's flags across loading,
// generating, saving and ending, and one typical run with the shipped menu
// definitions whose saved file is checked byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"
#include "timbrale/state.h"

namespace {

using dump_testing::deletes;
using dump_testing::Image;
using dump_testing::image_of;
using dump_testing::keys_past_the_run_box;
using testing_support::run_program;
using testing_support::ScopedCwd;
using testing_support::TempDir;

// A bank whose programs have names "Prog NN", valid effect types in bytes 11
// and 12 (program 3, the model below, has 6 and 27, types a new program
// only gets from its model) and 8-bit values elsewhere.
void fill_named_bank(Bank& bank) {
  // The bank keeps a name as kNameBytes characters without a terminator, so the ten characters of
  // the padded text are copied and the NUL stays behind in name.
  for (int p = 0; p < kPrograms; ++p) {
    char name[11];
    std::snprintf(name, sizeof name, "Prog %02d   ", p);
    std::memcpy(bank[p], name, kNameBytes);
    // 53 is odd, so no two of the programs share a value at one position, and a byte taken from
    // the wrong program shows up. Byte 13 is 35 in program 3 (547 & 0xFF) and 150 in program 10
    // (918 & 0xFF).
    for (int b = kNameBytes; b < kProgramBytes; ++b)
      bank[p][b] = static_cast<std::int8_t>((p * 53 + b * 29 + 11) & 0xFF);
    // The remainders keep both types within 0 to 32. Program 3 would get 21 and 16 here, which is
    // why its own pair is set after the loop.
    bank[p][11] = static_cast<std::int8_t>((p * 7) % 33);
    bank[p][12] = static_cast<std::int8_t>((p * 5 + 1) % 33);
  }
  bank[3][11] = 6;
  bank[3][12] = 27;
}

// Looks in one row at a time, rows counting from 1, so a text that runs over a row's end is not
// found.
bool screen_shows(const platform::Pc& pc, const std::string& text) {
  for (int row = 1; row <= platform::kRows; ++row)
    if (platform::screen_row(pc, row).find(text) != std::string::npos) return true;
  return false;
}

// ------------------------------------------------------------ the driver's flags

// A full-screen main menu; a pop-up exit menu; the set-up screen's menus as
// small pop-ups.
const std::string kMenus =
    "03744313344048tmbrmain04Main\n"
    "1083004Load\n"
    "1093003Gen\n"
    "1103004Save\n"
    "1113003End\n"
    "0374179334104"
    "8tmbrexit\n"
    "61025040530\n"
    "2112707Unsaved\n"
    "1132704Back\n"
    "1134005Leave\n" +
    dump_testing::kSelc +
    "0374431334401"
    "8tmbrstat\n"
    "6216004"
    "0320\n" +
    dump_testing::kDoit +
    "0374431334401"
    "8tmbrmodl\n"
    "6186004"
    "0312\n"
    "0374431334401"
    "8tmbrstrt\n"
    "6186004"
    "0312\n"
    "0374431334401"
    "7tmbrend\n"
    "6186004"
    "0312\n" +
    dump_testing::kVbox + "9\n";

const std::string kLoad = "1{Enter}{Enter} ";  // the offered tempfile.syx
// Opens the set-up screen, starts the run with item 4, passes its box with Enter and goes back to
// the main menu with item 5. Keys that follow are therefore main menu keys again.
const std::string kGenerate = "2{Enter}4{Enter}{Enter}5{Enter}";
// The offered name has to be deleted first, or the typed one would be mixed with it; the last
// space answers the wait after the outcome.
const std::string kSave = "3{Enter}" + deletes() + "out.syx{Enter} ";
const std::string kEnd = "4{Enter}";

// One script of keys and the state it must leave. The flags are globals of the program, so they
// can still be read after it has ended.
struct FlagCase {
  const char* label;
  std::string keys;
  // False means that the keys ran out while the program was still waiting for one.
  bool ended;
  std::string shown;  // text on the screen when the keys ran out
  // 1 from a generation run until a save succeeds. Leaving through the exit menu does not clear
  // it, so that case ends with 1.
  std::int16_t saveflag;
};

// GoogleTest prints a failing parameter with this operator and would otherwise dump the bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const FlagCase& c) {
  return out << c.label;
}

class DriverFlags : public ::testing::TestWithParam<FlagCase> {
 protected:
  // Must stay declared before cwd, whose initializer uses its path. Members are destroyed in
  // reverse, so cwd goes while the directory object still exists.
  TempDir dir;
  ScopedCwd cwd{dir.path()};
};

TEST_P(DriverFlags, EndOrExitMenu) {
  const FlagCase& c = GetParam();
  Bank bank{};
  fill_named_bank(bank);
  dir.write("tempfile.syx", image_of(bank));
  dir.write("TIMBRALE.h", kMenus);
  auto run = run_program(c.keys, {dir.path().string()});
  EXPECT_EQ(run.ended, c.ended) << testing_support::screen_dump(run.machine());
  // The cases that end the program leave the text empty, as they have no screen to check.
  if (!c.shown.empty()) {
    EXPECT_TRUE(screen_shows(run.machine(), c.shown)) << testing_support::screen_dump(run.machine());
  }
  EXPECT_EQ(saveflag, c.saveflag);
  // Holds for the whole table: each script begins with a good load, and a later load that fails
  // must not take the flag back.
  EXPECT_EQ(loadflag, 1);
}

// Built at start-up from the key strings above, so those must stay defined earlier in this file.
// ARunAfterASaveAsksAgain takes saveflag through 1, 0 and 1 again, and End then asks; a second
// load in ALoadAfterARunStillAsks leaves it at 1.
const FlagCase kFlagCases[] = {
    {"LoadThenEndEndsAtOnce", kLoad + kEnd, true, "", 0},
    {"AfterARunEndingAsks", kLoad + kGenerate + kEnd, false, "Unsaved", 1},
    {"BackFromTheExitMenu", kLoad + kGenerate + kEnd + "1{Enter}", false, "Main", 1},
    {"LeaveFromTheExitMenu", kLoad + kGenerate + kEnd + "2{Enter}", true, "", 1},
    {"AfterASaveEndingIsAtOnce", kLoad + kGenerate + kSave + kEnd, true, "", 0},
    {"ALoadAfterARunStillAsks", kLoad + kGenerate + kLoad + kEnd, false, "Unsaved", 1},
    {"ARunAfterASaveAsksAgain", kLoad + kGenerate + kSave + kGenerate + kEnd, false, "Unsaved", 1},
    // A failed load keeps the loaded banks usable: item 2 opens the set-up
    // screen, which names the file they came from.
    {"AFailedLoadKeepsTheBank", kLoad + "1{Enter}" + deletes() + "absent.syx{Enter} 2{Enter}", false,
     "File = tempfile.syx", 0},
};

INSTANTIATE_TEST_SUITE_P(Runs, DriverFlags, ::testing::ValuesIn(kFlagCases),
                         [](const ::testing::TestParamInfo<FlagCase>& param_info) {
                           // Labels become test names, so they must be unique and made of letters
                           // and digits.
                           return std::string(param_info.param.label);
                         });

// ------------------------------------------------------------ a typical run, shipped menus

std::string read_text(const testing_support::fs::path& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
  // not an error.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Byte positions that a new program copies from its model.
bool copied_from_model(int b) {
  // The name is among these bytes, so a new program carries its model's name.
  if (b <= 10 || (b >= 13 && b <= 19)) return true;
  // From byte 36 on the program is made of groups of 11 whose first two bytes are drawn. Bytes 36
  // and 37 are drawn, 38 to 46 copied, and 47 starts the next group.
  if (b >= 36) return (b - 36) % 11 >= 2;
  // Leaves the two types and bytes 20 to 35, where the type decides what is drawn.
  return false;
}
bool drawn_below_100(int b) {
  return b >= 36 && (b - 36) % 11 < 2;
}

TEST(TypicalRun, LoadSetUpGenerateSaveEnd) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  Bank loaded{};
  fill_named_bank(loaded);
  const Image image = image_of(loaded);
  dir.write("tempfile.syx", image);

  const std::string menus = read_text(testing_support::data_dir() / "TIMBRALE.h");
  // In the set-up screen items 1, 2 and 3 take the model, the start and the end; item 4 runs. The
  // box's keys are worked out from the shipped menus, so this script does not fix their number.
  const std::string script = kLoad + "2{Enter}" + "1{Enter}3{Enter}" + "2{Enter}10{Enter}" +
                             "3{Enter}12{Enter}" + "4{Enter}" + keys_past_the_run_box(menus) + "5{Enter}" +
                             "3{Enter}" + deletes() + "newbank.syx{Enter} " + kEnd;
  auto run = run_program(script, {"", testing_support::data_dir().string()});
  ASSERT_TRUE(run.ended) << testing_support::screen_dump(run.machine());
  // A surplus key would mean that a menu took the script differently than intended.
  EXPECT_EQ(run.pc->keys().keys_left(), 0u);
  EXPECT_EQ(model, 3);
  EXPECT_EQ(startarg, 10);
  EXPECT_EQ(endtarg, 12);
  EXPECT_EQ(saveflag, 0);
  EXPECT_STREQ(fname, "newbank.syx");

  const Image saved = dir.read("newbank.syx");
  // Fatal, because the checks below index into the image.
  ASSERT_EQ(saved.size(), static_cast<std::size_t>(kDumpBytes));
  EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + kHeaderBytes, image.begin())) << "header kept";
  EXPECT_EQ(saved[kSentinelOffset], kSentinel);
  // Data bytes of a MIDI system exclusive message have the top bit clear. The sentinel is outside
  // this loop and is checked by its value above.
  for (int i = kHeaderBytes; i < kSentinelOffset; ++i) ASSERT_EQ(saved[i] & 0x80, 0) << "offset " << i;
  EXPECT_EQ(dir.read("tempfile.syx"), image) << "the loaded file is untouched";

  Bank written{};
  ASSERT_EQ(unpack_bank(saved.data(), written), UnpackResult::Ok);
  bool any_new = false;
  for (int p = 0; p < kPrograms; ++p) {
    // Both ends of the range belong to it, so three programs are new and 97 must be identical.
    if (p < 10 || p > 12) {
      EXPECT_EQ(std::memcmp(written[p], loaded[p], kProgramBytes), 0) << "program " << p << " unchanged";
      continue;
    }
    for (int b = 0; b < kProgramBytes; ++b) {
      // The bank holds signed bytes: without this cast a stored 156 would read as -100 and pass
      // the check for values below 100.
      const int value = static_cast<std::uint8_t>(written[p][b]);
      const int from_model = static_cast<std::uint8_t>(loaded[3][b]);
      // A drawn byte may happen to equal the model's, so one difference anywhere in the range is
      // enough.
      if (value != from_model) any_new = true;
      if (copied_from_model(b)) {
        EXPECT_EQ(value, from_model) << "program " << p << " byte " << b;
      } else if (drawn_below_100(b)) {
        EXPECT_LT(value, 100) << "program " << p << " byte " << b;
      } else if (b == 11 || b == 12) {
        EXPECT_LE(value, 32) << "program " << p << " byte " << b;
        // With this model byte 11 may be 6 and byte 12 may be 27, but not the other way round, and
        // 7 or 8 fails in both.
        if (value == 6 || value == 7 || value == 8 || value == 27) {
          EXPECT_EQ(value, from_model) << "program " << p << " byte " << b << ": a type only the model gives";
        }
      }
    }
  }
  EXPECT_TRUE(any_new) << "the range holds generated programs";
}

TEST(TypicalRun, SetUpScreenWithTheShippedMenus) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  Bank loaded{};
  fill_named_bank(loaded);
  dir.write("tempfile.syx", image_of(loaded));
  // The keys run out while "tmbrdoit" waits after the three entries.
  auto run = run_program(kLoad + "2{Enter}1{Enter}3{Enter}2{Enter}10{Enter}3{Enter}12{Enter}",
                         {"", testing_support::data_dir().string()});
  ASSERT_FALSE(run.ended);
  const platform::Pc& pc = run.machine();
  // The arguments are column, row and length.
  EXPECT_EQ(platform::screen_text(pc, 2, 24, 19), "File = tempfile.syx") << testing_support::screen_dump(pc);
  EXPECT_EQ(platform::screen_text(pc, 24, 24, 23), " MODEL =  3) Prog 03   ");
  EXPECT_EQ(platform::screen_text(pc, 50, 24, 11), " START = 10");
  EXPECT_EQ(platform::screen_text(pc, 69, 24, 9), " END = 12");
  for (int i = 0; i < kPrograms; ++i) {
    char entry[16];
    std::snprintf(entry, sizeof entry, "%2d)Prog %02d   ", i, i);
    // Five programs to a row, 15 columns apart: program 37 stands at column 34 of row 8.
    EXPECT_EQ(platform::screen_text(pc, 4 + 15 * (i % 5), 1 + i / 5, 13), entry) << "program " << i;
  }
}

}  // namespace
