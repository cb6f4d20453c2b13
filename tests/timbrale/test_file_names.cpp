// File names through the real load and save screens: typed in code page 437,
// they reach the file system in the user's locale, and a name the locale
// cannot spell is one that cannot be opened. And the set-up screen's file
// line, which names the file the banks came from, also after a failed load.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"
#include "timbrale/state.h"

namespace {

using dump_testing::deletes;
using dump_testing::fill_bank;
using dump_testing::Image;
using dump_testing::image_of;
using dump_testing::outcome_shown;
using testing_support::run_program;
using testing_support::ScopedCwd;
using testing_support::screen_dump;
using testing_support::TempDir;
using Names = std::vector<std::string>;

// Switches LC_CTYPE for one test and back, as the program's start does.
class InLocale {
 public:
  explicit InLocale(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

const std::string kLoaded = " File Successfully Loaded  <Hit Any Key>";
const std::string kWritten = " File Successfully Written  <Hit Any Key>";
const std::string kNoInput = "Could Not Open Input File!!!";
const std::string kNoOutput = "Could Not Open Output File!!!";
const std::string kNoFile = "File Does Not Exist!!!";
const std::string kWrongLength = "Not a Valid M1 SYSEX file -- Wrong File Length!!!";
const std::string kExists = "File Exists - Select Another Name!!!";

const std::string kLoadOffered = "1{Enter}{Enter} ";  // tempfile.syx, then a key at the outcome
std::string load_as(const std::string& typed) {
  return "1{Enter}" + deletes() + typed + "{Enter}";
}
std::string save_as(const std::string& typed) {
  return "3{Enter}" + deletes() + typed + "{Enter}";
}

// e-acute is 0x82 in code page 437, "\xC3\xA9" in UTF-8.
const char* const kTypedNe = "n{#130}.syx";
const char* const kUtf8Ne = "n\xC3\xA9.syx";
const char* const kUtf8Cafe = "caf\xC3\xA9.syx";

struct NameCase {
  const char* label;
  const char* locale;
  Names on_disk;        // dump files there before the program starts, tempfile.syx among them
  std::string keys;     // they run out while the outcome waits for a key
  std::string outcome;  // shown at column 12 of row 19
  Names after;          // the directory's entries afterwards
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
  return out << c.label;
}

class FileNames : public ::testing::TestWithParam<NameCase> {
 protected:
  TempDir dir;
  ScopedCwd cwd{dir.path()};
};

TEST_P(FileNames, ReachTheFileSystemInTheLocale) {
  const NameCase& c = GetParam();
  InLocale locale(c.locale);
  if (!locale.ok()) GTEST_SKIP() << "no locale " << c.locale;
  Bank bank{};
  fill_bank(bank, 5);
  const Image image = image_of(bank);
  for (const std::string& name : c.on_disk) dir.write(name, image);
  auto run = run_program(c.keys);
  ASSERT_FALSE(run.ended) << screen_dump(run.machine());
  EXPECT_TRUE(outcome_shown(run.machine(), c.outcome));
  EXPECT_EQ(dir.entries(), c.after);
  for (const std::string& name : c.after) EXPECT_EQ(dir.read(name), image) << name;
}

const NameCase kNameCases[] = {
    {"Utf8SaveWritesTheNameInUtf8",
     "C.UTF-8",
     {"tempfile.syx"},
     kLoadOffered + save_as(kTypedNe),
     kWritten,
     {kUtf8Ne, "tempfile.syx"}},
    {"Utf8LoadFindsAShellMadeName", "C.UTF-8", {kUtf8Cafe}, load_as("caf{#130}.syx"), kLoaded, {kUtf8Cafe}},
    {"Utf8SaveRefusesAnExistingUtf8Name",
     "C.UTF-8",
     {"tempfile.syx", kUtf8Ne},
     kLoadOffered + save_as(kTypedNe),
     kExists,
     {kUtf8Ne, "tempfile.syx"}},
    {"Utf8TheCodePageBytesAreAnotherName",
     "C.UTF-8",
     {"n\x82.syx"},
     load_as(kTypedNe),
     kNoFile,
     {"n\x82.syx"}},
    {"PlainLocaleLoadsAnAsciiName", "C", {"save_1.syx"}, load_as("save_1.syx"), kLoaded, {"save_1.syx"}},
    {"PlainLocaleSavesAnAsciiName",
     "C",
     {"tempfile.syx"},
     kLoadOffered + save_as("save_1.syx"),
     kWritten,
     {"save_1.syx", "tempfile.syx"}},
    {"PlainLocaleCannotSaveAnAccent",
     "C",
     {"tempfile.syx"},
     kLoadOffered + save_as(kTypedNe),
     kNoOutput,
     {"tempfile.syx"}},
    {"PlainLocaleCannotLoadAnAccent", "C", {kUtf8Ne}, load_as(kTypedNe), kNoInput, {kUtf8Ne}},
};

INSTANTIATE_TEST_SUITE_P(Screens, FileNames, ::testing::ValuesIn(kNameCases),
                         dump_testing::label_name<NameCase>);

// The loaded programs are those of the shell-made file, and the set-up
// screen shows its name as typed.
TEST(FileNameShown, ALoadedUtf8NameIsShownOnTheSetUpScreen) {
  InLocale locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  TempDir dir;
  ScopedCwd cwd(dir.path());
  Bank bank{};
  fill_bank(bank, 9);
  dir.write(kUtf8Cafe, image_of(bank));
  auto run = run_program(load_as("caf{#130}.syx") + " 2{Enter}");
  ASSERT_FALSE(run.ended);
  EXPECT_EQ(loadflag, 1);
  EXPECT_TRUE(dump_testing::bank_equals(parm, bank));
  EXPECT_EQ(platform::screen_text(run.machine(), 2, 24, 15), "File = caf\xC3\xA9.syx")
      << screen_dump(run.machine());
}

// A save the locale cannot spell changes nothing: the programs stay unsaved.
TEST(FileNameShown, AnUnspellableSaveLeavesTheProgramsUnsaved) {
  InLocale locale("C");
  ASSERT_TRUE(locale.ok());
  TempDir dir;
  ScopedCwd cwd(dir.path());
  Bank bank{};
  fill_bank(bank, 2);
  dir.write("tempfile.syx", image_of(bank));
  auto run = run_program(kLoadOffered + "2{Enter}4{Enter}{Enter}5{Enter}" + save_as(kTypedNe) + " 4{Enter}");
  ASSERT_FALSE(run.ended) << "the exit menu asks";
  EXPECT_EQ(saveflag, 1);
  EXPECT_STREQ(bankname, "tempfile.syx");
  EXPECT_EQ(dir.entries(), Names{"tempfile.syx"});
}

// ------------------------------------------------------------ the set-up screen's file line

struct BankNameCase {
  const char* label;
  std::string keys;       // they end on the set-up screen, or at the load prompt
  int row;                // where to look: 24 (the status line) or 17 (the load prompt)
  std::string shown;      // from column 2 of row 24, or column 12 of row 17
  const char* bank_from;  // bankname afterwards
};

std::ostream& operator<<(std::ostream& out, const BankNameCase& c) {
  return out << c.label;
}

class BankName : public ::testing::TestWithParam<BankNameCase> {
 protected:
  TempDir dir;
  ScopedCwd cwd{dir.path()};
};

TEST_P(BankName, NamesTheFileTheBanksCameFrom) {
  const BankNameCase& c = GetParam();
  Bank bank{};
  fill_bank(bank, 1);
  dir.write("tempfile.syx", image_of(bank));
  dir.write("other.syx", image_of(bank));
  dir.write("notes.txt", std::string("not a dump file\n"));
  auto run = run_program(c.keys);
  ASSERT_FALSE(run.ended);
  const int column = c.row == 24 ? 2 : 12;
  EXPECT_EQ(platform::screen_text(run.machine(), column, c.row, static_cast<int>(c.shown.size())), c.shown)
      << screen_dump(run.machine());
  EXPECT_STREQ(bankname, c.bank_from);
}

const std::string kSetUp = "2{Enter}";

const BankNameCase kBankNameCases[] = {
    {"AfterALoad", kLoadOffered + kSetUp, 24, "File = tempfile.syx    MODEL", "tempfile.syx"},
    {"AFailedLoadKeepsTheName", kLoadOffered + load_as("notes.txt") + " " + kSetUp, 24,
     "File = tempfile.syx    MODEL", "tempfile.syx"},
    {"AMissingFileKeepsTheName", kLoadOffered + load_as("absent.syx") + " " + kSetUp, 24,
     "File = tempfile.syx    MODEL", "tempfile.syx"},
    {"ButTheLoadPromptOffersTheNameTyped", kLoadOffered + load_as("notes.txt") + " 1{Enter}", 17,
     "Enter File --> notes.txt", "tempfile.syx"},
    {"ALaterGoodLoadTakesItsName",
     kLoadOffered + load_as("notes.txt") + " " + load_as("other.syx") + " " + kSetUp, 24,
     "File = other.syx    ", "other.syx"},
    {"ASaveNamesTheSavedFile", kLoadOffered + save_as("out.syx") + " " + kSetUp, 24, "File = out.syx    ",
     "out.syx"},
    {"ARefusedSaveKeepsTheName", kLoadOffered + save_as("other.syx") + " " + kSetUp, 24,
     "File = tempfile.syx    MODEL", "tempfile.syx"},
};

INSTANTIATE_TEST_SUITE_P(Screens, BankName, ::testing::ValuesIn(kBankNameCases),
                         dump_testing::label_name<BankNameCase>);

}  // namespace
