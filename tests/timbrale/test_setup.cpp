// The generation set-up screen, with menus of the tests' own: the status
// line, the program list, the number entries with their ordering rule and
// refusals, the generation runs and the ways out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"
#include "timbrale/setup.h"
#include "timbrale/state.h"
#include "toolkit/toolkit.h"

namespace {

using dump_testing::cells_are;
using dump_testing::kDoit;
using dump_testing::kSelc;
using dump_testing::kVbox;
using testing_support::TempDir;

constexpr std::uint8_t kListAttribute = 0x1F;    // bright white on blue
constexpr std::uint8_t kPromptAttribute = 0x0E;  // bright yellow on black
constexpr std::uint8_t kFieldAttribute = 0x0A;   // light green on black
constexpr std::uint8_t kCleared = 0x00;          // the inside of a pop-up box

// tmbrstat and the entry menus are small pop-ups with a word; tmbrselc,
// tmbrdoit and tmbrvbox are the shared ones.
const std::string kStat =
    "0374431334402"
    "8tmbrstat\n"
    "6216004"
    "0320\n"
    "2226204"
    "STAT\n";
const std::string kEntryMenus =
    "0374431334402"
    "8tmbrmodl\n"
    "6186004"
    "0312\n"
    "2196206"
    "Model?\n"
    "0374431334402"
    "8tmbrstrt\n"
    "6186004"
    "0312\n"
    "2196206"
    "Start?\n"
    "0374431334402"
    "7tmbrend\n"
    "6186004"
    "0312\n"
    "2196206"
    "End?..\n";
const std::string kMenus = kSelc + kStat + kDoit + kEntryMenus + kVbox + "9\n";
// All but tmbrdoit, for definitions with a tmbrdoit of their own.
const std::string kMenusButDoit = kSelc + kStat + kEntryMenus + kVbox;

// The names of the known bank, as stored (10 bytes each) and as the list
// shows them.
struct Name {
  int program;
  std::string stored;  // 10 bytes
  std::string shown;
};

const std::vector<Name>& special_names() {
  static const std::vector<Name> names = {
      {0, "ABCDEFGHIJ", "ABCDEFGHIJ"},
      {1, std::string("Sh\0rtXXXXX", 10), "Sh"},
      {3, "PianoThree", "PianoThree"},
      {5, "Ten Chars!", "Ten Chars!"},
      {6, std::string("Cut\0XXXXXX", 10), "Cut"},
      {7, "Esc\x1b[2JOk!", "Esc [2JOk!"},
      {8,
       std::string("\xB3\x07\x7F"
                   "abc\0\0\0\0",
                   10),
       "\xB3  abc"},
      {9,
       std::string("\x01\x1F"
                   "end\0\0\0\0\0",
                   10),
       "  end"},
  };
  return names;
}

std::string stored_name(int program) {
  for (const Name& n : special_names())
    if (n.program == program) return n.stored;
  char text[11];
  std::snprintf(text, sizeof text, "Prog %02d", program);
  return std::string(text) + std::string(10 - std::strlen(text), '\0');
}

std::string shown_name(int program) {
  for (const Name& n : special_names())
    if (n.program == program) return n.shown;
  return stored_name(program).substr(0, stored_name(program).find('\0'));
}

void fill_known_bank(Bank& bank) {
  for (int p = 0; p < kPrograms; ++p) {
    const std::string name = stored_name(p);
    std::memcpy(bank[p], name.data(), kNameBytes);
    for (int b = kNameBytes; b < kProgramBytes; ++b)
      bank[p][b] = static_cast<std::int8_t>((p * 3 + b) & 0x7F);
    bank[p][11] = static_cast<std::int8_t>(p % 33);  // valid effect types
    bank[p][12] = static_cast<std::int8_t>((p + 5) % 33);
  }
}

std::string two_columns(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%2d", value);
  return text;
}

// Program i's entry in the list: its number and its name, five to a row.
::testing::AssertionResult list_entry_shown(const platform::Pc& pc, int i) {
  return cells_are(pc, 4 + 15 * (i % 5), 1 + i / 5, two_columns(i) + ")" + shown_name(i), kListAttribute);
}

// The model and the range as a user has set them.
void set_settings(int model_number, int start, int end) {
  model = static_cast<std::int16_t>(model_number);
  startarg = static_cast<std::int16_t>(start);
  endtarg = static_cast<std::int16_t>(end);
}

class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::reset_program();
    {
      platform::HeadlessPc loading;  // the engine sends its colour reset
      testing_support::load_menus(dir, menus());
    }
    fill_known_bank(bank);
    std::memcpy(parm, bank, sizeof parm);
    std::memcpy(parm2, bank, sizeof parm2);
    loadflag = 1;
    std::strcpy(bankname, fname);  // as the load of tempfile.syx leaves it
  }
  virtual std::string menus() const { return kMenus; }

  // Runs the screen until the keys run out (true) or it returns (false).
  static bool still_on_screen() {
    try {
      dogens();
    } catch (const platform::KeysExhausted&) {
      return true;
    }
    return false;
  }

  TempDir dir;
  Bank bank{};
};

TEST_F(Setup, StatusLineForModel3From10To12) {
  set_settings(3, 10, 12);
  platform::HeadlessPc pc("");
  ASSERT_TRUE(still_on_screen());
  EXPECT_TRUE(cells_are(*pc, 2, 24, "File = tempfile.syx", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 24, 24, " MODEL =  3) PianoThree", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 33, 24, " 3) ", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 50, 24, " START = 10", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 69, 24, " END = 12", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 62, 22, "STAT", 0x1F)) << "tmbrstat is drawn";
}

// The file the banks came from, not the name typed last (a load that failed
// keeps the banks).
TEST_F(Setup, StatusLineShowsTheBanksFileName) {
  std::strcpy(bankname, "mine.syx");
  std::strcpy(fname, "typed.syx");
  platform::HeadlessPc pc("");
  ASSERT_TRUE(still_on_screen());
  EXPECT_TRUE(cells_are(*pc, 2, 24, "File = mine.syx", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 24, 24, " MODEL =  0) ABCDEFGHIJ", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 50, 24, " START =  0", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 69, 24, " END = 99", kListAttribute));
}

TEST_F(Setup, ListShowsEveryProgramAtItsPlace) {
  platform::HeadlessPc pc("");
  ASSERT_TRUE(still_on_screen());
  for (int i = 0; i < kPrograms; ++i) EXPECT_TRUE(list_entry_shown(*pc, i)) << "program " << i;
  EXPECT_EQ(pc->bells(), 0) << "a bell byte in a name is not sent";
}

TEST_F(Setup, ATenCharacterNameLeavesTwoColumnsBeforeTheNextEntry) {
  platform::HeadlessPc pc("");
  ASSERT_TRUE(still_on_screen());
  EXPECT_TRUE(cells_are(*pc, 4, 2, " 5)Ten Chars!", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 17, 2, "  ", kCleared));
  EXPECT_TRUE(cells_are(*pc, 19, 2, " 6)Cut", kListAttribute));
}

TEST_F(Setup, ANameCutByAZeroByteShowsNothingAfterIt) {
  platform::HeadlessPc pc("");
  ASSERT_TRUE(still_on_screen());
  EXPECT_TRUE(cells_are(*pc, 19, 2, " 6)Cut", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 25, 2, std::string(9, ' '), kCleared));
  EXPECT_TRUE(cells_are(*pc, 34, 2, " 7)Esc [2JOk!", kListAttribute));
}

TEST_F(Setup, ControlBytesInANameKeepEverythingInPlace) {
  model = 7;  // the name with an escape character, in the status line too
  platform::HeadlessPc pc("");
  ASSERT_TRUE(still_on_screen());
  EXPECT_TRUE(cells_are(*pc, 24, 24, " MODEL =  7) Esc [2JOk!", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 50, 24, " START =  0", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 49, 2, " 8)\xB3  abc", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 64, 2, " 9)  end", kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 4, 1, " 0)ABCDEFGHIJ", kListAttribute)) << "nothing cleared the screen";
  EXPECT_EQ(std::memcmp(parm[7], "Esc\x1b[2JOk!", 10), 0) << "the stored name is unchanged";
}

TEST_F(Setup, EachPassSendsTheListColoursBeforeTheStatusLine) {
  platform::HeadlessPc pc("");
  ASSERT_TRUE(still_on_screen());
  const std::string& out = pc->stdout_bytes();
  const std::size_t colours = out.find("\x1b[13;44;0m\x1b[13;44;1m");
  ASSERT_NE(colours, std::string::npos);
  EXPECT_LT(colours, out.find("File = ")) << "the status line is written in the colours so set";
}

// One number entry and what it leaves.
struct EntryCase {
  const char* label;
  int model, start, end;  // before
  std::string keys;
  int expected_model, expected_start, expected_end;
  int bells;
  bool bell_on = true;
};

std::ostream& operator<<(std::ostream& out, const EntryCase& c) {
  return out << c.label;
}

class SetupEntry : public Setup, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(SetupEntry, StoresTheNumberAndKeepsTheRangeInOrder) {
  const EntryCase& c = GetParam();
  set_settings(c.model, c.start, c.end);
  beep_on = c.bell_on ? 1 : 0;
  platform::HeadlessPc pc(c.keys);
  ASSERT_TRUE(still_on_screen());  // the next pass waits in tmbrdoit
  EXPECT_EQ(pc.keys().keys_left(), 0u);
  EXPECT_EQ(model, c.expected_model);
  EXPECT_EQ(startarg, c.expected_start);
  EXPECT_EQ(endtarg, c.expected_end);
  EXPECT_EQ(testing_support::bells_in_stdout(*pc), c.bells);
  // The next pass shows the numbers in the status line.
  EXPECT_TRUE(cells_are(*pc, 33, 24, two_columns(c.expected_model), kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 59, 24, two_columns(c.expected_start), kListAttribute));
  EXPECT_TRUE(cells_are(*pc, 76, 24, two_columns(c.expected_end), kListAttribute));
}

const EntryCase kEntryCases[] = {
    {"StartAboveEndMovesTheEnd", 0, 0, 2, "2{Enter}5{Enter}", 0, 5, 5, 0},
    {"EndBelowStartMovesTheStart", 0, 5, 20, "3{Enter}1{Enter}", 0, 1, 1, 0},
    {"LeadingZero", 3, 0, 99, "1{Enter}07{Enter}", 7, 0, 99, 0},
    {"ModelChangesNeitherBound", 3, 10, 12, "1{Enter}99{Enter}", 99, 10, 12, 0},
    {"StartWithinTheRange", 0, 0, 99, "2{Enter}42{Enter}", 0, 42, 99, 0},
    {"EndTo99", 0, 10, 50, "3{Enter}99{Enter}", 0, 10, 99, 0},
    {"EmptyEntryKeepsTheModel", 4, 0, 99, "1{Enter}{Enter}", 4, 0, 99, 0},
    {"EmptyStartStillOrdersTheRange", 0, 7, 3, "2{Enter}{Enter}", 0, 7, 7, 0},
    {"EmptyEndStillOrdersTheRange", 0, 7, 3, "3{Enter}{Enter}", 0, 3, 3, 0},
    {"NegativeModelIsRefused", 4, 0, 99, "1{Enter}-5{Enter}", 4, 0, 99, 1},
    {"NegativeStartIsRefused", 0, 6, 9, "2{Enter}-99{Enter}", 0, 6, 9, 1},
    {"NegativeEndIsRefusedButOrdered", 0, 7, 3, "3{Enter}-1{Enter}", 0, 3, 3, 1},
    {"RefusalIsSilentWithoutBeep", 4, 0, 99, "1{Enter}-5{Enter}", 4, 0, 99, 0, false},
    {"LoneMinusIsZero", 4, 6, 9, "1{Enter}-{Enter}", 0, 6, 9, 0},
    {"LoneMinusStart", 0, 6, 9, "2{Enter}-{Enter}", 0, 0, 9, 0},
    {"MinusZeroIsZero", 0, 6, 9, "3{Enter}-0{Enter}", 0, 0, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Numbers, SetupEntry, ::testing::ValuesIn(kEntryCases),
                         [](const ::testing::TestParamInfo<EntryCase>& param_info) {
                           return std::string(param_info.param.label);
                         });

// While a number is typed: its menu, the prompt over the status line, the
// blanked number and the field at the number's right-hand digit.
struct PromptCase {
  int code;
  const char* menu_text;
  int prompt_column;
  int blank_column;
};

void PrintTo(const PromptCase& c, std::ostream* out) {
  *out << "code " << c.code;
}

class SetupPrompt : public Setup, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(SetupPrompt, ShowsThePromptAndTheField) {
  const PromptCase& c = GetParam();
  set_settings(3, 10, 12);
  platform::HeadlessPc pc(std::to_string(c.code) + "{Enter}42");
  ASSERT_TRUE(still_on_screen());  // waiting for Enter in the field
  EXPECT_TRUE(cells_are(*pc, 62, 19, c.menu_text, 0x1F));
  EXPECT_TRUE(cells_are(*pc, c.prompt_column, 24, "ENTER # (00 - 99) -->", kPromptAttribute));
  EXPECT_TRUE(cells_are(*pc, c.blank_column, 24, "42", kFieldAttribute));
  EXPECT_EQ(pc->cursor_column(), c.blank_column + 1);
  EXPECT_EQ(pc->cursor_row(), 24);
  EXPECT_EQ(model, 3);
  EXPECT_EQ(startarg, 10);
  EXPECT_EQ(endtarg, 12);
}

TEST_P(SetupPrompt, BlanksTheNumberBeingChanged) {
  const PromptCase& c = GetParam();
  set_settings(3, 10, 12);
  platform::HeadlessPc pc(std::to_string(c.code) + "{Enter}");
  ASSERT_TRUE(still_on_screen());
  EXPECT_TRUE(cells_are(*pc, c.blank_column, 24, "  ", kPromptAttribute));
}

INSTANTIATE_TEST_SUITE_P(Codes, SetupPrompt,
                         ::testing::Values(PromptCase{1, "Model?", 2, 33}, PromptCase{2, "Start?", 25, 59},
                                           PromptCase{3, "End?..", 45, 76}));

TEST_F(Setup, AGenerationRunWritesTheRangeAndTheListStillShowsTheLoadedNames) {
  set_settings(3, 10, 12);
  platform::HeadlessPc pc("4{Enter}{Enter}");
  ASSERT_TRUE(still_on_screen());
  EXPECT_EQ(pc.keys().keys_left(), 0u) << "tmbrvbox took its key";
  EXPECT_EQ(saveflag, 1);
  EXPECT_EQ(std::memcmp(parm, bank, sizeof parm), 0) << "the loaded bank never changes";
  for (int p = 0; p < kPrograms; ++p) {
    if (p >= 10 && p <= 12) {
      EXPECT_EQ(std::memcmp(parm2[p], bank[3], kNameBytes), 0) << "program " << p << " has the model's name";
    } else {
      EXPECT_EQ(std::memcmp(parm2[p], bank[p], kProgramBytes), 0) << "program " << p << " is untouched";
    }
  }
  for (int i = 10; i <= 12; ++i) EXPECT_TRUE(list_entry_shown(*pc, i));
}

TEST_F(Setup, ItemFiveLeaves) {
  platform::HeadlessPc pc("5{Enter}");
  EXPECT_FALSE(still_on_screen());
  EXPECT_EQ(retcode, 5);
  EXPECT_EQ(saveflag, 0);
}

TEST_F(Setup, ItemFiveAfterEntriesAndARunLeaves) {
  platform::HeadlessPc pc("1{Enter}3{Enter}4{Enter}{Enter}5{Enter}");
  EXPECT_FALSE(still_on_screen());
  EXPECT_EQ(retcode, 5);
  EXPECT_EQ(model, 3);
  EXPECT_EQ(saveflag, 1);
}

// tmbrvbox with five items: choosing its fifth does not leave the screen,
// because its result is dropped.
class SetupFiveItemBox : public Setup {
  std::string menus() const override {
    return kSelc + kStat + kDoit + kEntryMenus +
           "0374431334406"
           "8tmbrvbox\n"
           "6103004"
           "0320\n"
           "1113101"
           "a\n"
           "1113301"
           "b\n"
           "1113501"
           "c\n"
           "1113701"
           "d\n"
           "1113901"
           "e\n";
  }
};

TEST_F(SetupFiveItemBox, ItsResultIsDropped) {
  platform::HeadlessPc pc("4{Enter}5{Enter}");
  EXPECT_TRUE(still_on_screen());
  EXPECT_EQ(pc.keys().keys_left(), 0u);
  EXPECT_EQ(saveflag, 1);
}

// tmbrdoit with a sixth item: any other code only draws the screen again.
class SetupSixItems : public Setup {
  std::string menus() const override {
    return kMenusButDoit +
           "0374431334407"
           "8tmbrdoit\n"
           "6210204"
           "0345\n" +
           dump_testing::kDoitItems +
           "1223905"
           "6More\n";
  }
};

TEST_F(SetupSixItems, AnotherCodeRedrawsTheScreen) {
  model = 2;
  platform::HeadlessPc pc("6{Enter}");
  EXPECT_TRUE(still_on_screen());
  EXPECT_EQ(pc.keys().keys_left(), 0u);
  EXPECT_EQ(model, 2);
  EXPECT_EQ(saveflag, 0);
  const std::string& out = pc->stdout_bytes();
  const std::size_t first = out.find("File = ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("File = ", first + 1), std::string::npos) << "a second pass";
}

// Definitions in which item 5 can never be chosen: back to the driver.
struct MenuFile {
  const char* label;
  std::string text;
};
// Test names and failure messages show the label, not the whole file.
void PrintTo(const MenuFile& file, std::ostream* out) {
  *out << file.label;
}

class SetupWithoutChoice : public Setup, public ::testing::WithParamInterface<MenuFile> {
  std::string menus() const override { return GetParam().text; }
};

TEST_P(SetupWithoutChoice, ReturnsToTheDriver) {
  platform::HeadlessPc pc("");
  // A screen that redrew without end would wait for no key and never
  // return, so the first try runs in a child that an alarm stops.
  EXPECT_EXIT(
      {
        alarm(10);
        _exit(still_on_screen() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  if (HasFailure()) return;
  EXPECT_FALSE(still_on_screen());
  EXPECT_TRUE(cells_are(*pc, 2, 24, "File = tempfile.syx", kListAttribute)) << "the screen was drawn once";
}

// Without "tmbrdoit", and with a "tmbrdoit" that has nothing to choose.
INSTANTIATE_TEST_SUITE_P(
    Menus, SetupWithoutChoice,
    ::testing::Values(MenuFile{"NoMenu", kMenusButDoit + "9\n"},
                      MenuFile{"NothingToChoose",
                               kMenusButDoit + "03744313344028tmbrdoit\n62102040338\n2220405empty\n"}),
    dump_testing::label_name<MenuFile>);

}  // namespace
