// Characters the PC cannot type, as a terminal sends them (UTF-8), through
// the key decoder into the real screens: the name field refuses each with
// the bell, a full-screen menu answers with its invalid-entry message and a
// pop-up menu beeps, as for any other impossible key.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/keydecode.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"

namespace {

using dump_testing::deletes;
using dump_testing::fill_bank;
using dump_testing::image_of;
using testing_support::bells_in_stdout;
using testing_support::run_program;
using testing_support::ScopedCwd;
using testing_support::screen_dump;
using testing_support::TempDir;

// The key script for what a terminal sends when the text is typed.
std::string typed(std::string_view bytes) {
  platform::KeyDecoder decoder;
  std::vector<platform::Key> keys = decoder.feed(bytes);
  for (const platform::Key key : decoder.timed_out()) keys.push_back(key);
  std::string script;
  for (const platform::Key key : keys)
    script += key.ch != 0 ? "{#" + std::to_string(key.ch) + "}" : "{ext " + std::to_string(key.scan) + "}";
  return script;
}

class UntypableKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    Bank bank{};
    fill_bank(bank, 3);
    dir.write("tempfile.syx", image_of(bank));
  }
  TempDir dir;
  ScopedCwd cwd{dir.path()};
};

const std::string kLoadOffered = "1{Enter}{Enter} ";  // tempfile.syx, then a key at the outcome
const std::string kSaveScreen = "3{Enter}" + deletes();

struct NameCase {
  const char* label;
  const char* utf8;   // what is typed into the emptied name field
  std::string field;  // what the field shows then, as UTF-8
  int refused;        // bells
};

TEST_F(UntypableKeys, TheNameFieldRefusesEachWithTheBell) {
  const NameCase cases[] = {
      {"Japanese", "\xE6\x97\xA5\xE6\x9C\xAC.syx", ".syx", 2},
      {"Spanish with a euro sign", "\xC3\xB1\x61nd\xC3\xBA\xE2\x82\xAC.syx", "\xC3\xB1\x61nd\xC3\xBA.syx", 1},
      {"an emoji", "a\xF0\x9F\x8E\xB9.syx", "a.syx", 1},
      {"code page 437 has them all", "caf\xC3\xA9.syx", "caf\xC3\xA9.syx", 0},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto before = run_program(kLoadOffered + kSaveScreen);
    ASSERT_FALSE(before.ended);
    const int bells_before = bells_in_stdout(before.machine());
    auto run = run_program(kLoadOffered + kSaveScreen + typed(c.utf8));
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(bells_in_stdout(run.machine()) - bells_before, c.refused);
    std::string field = platform::screen_text(run.machine(), 27, 17, 12);
    field.erase(field.find_last_not_of(' ') + 1);
    EXPECT_EQ(field, c.field) << screen_dump(run.machine());
  }
}

// The main menu takes each as an invalid entry: the message until a key.
TEST_F(UntypableKeys, TheMainMenuShowsItsInvalidEntryMessage) {
  for (const char* utf8 : {"\xE2\x82\xAC", "\xE6\x97\xA5"}) {
    SCOPED_TRACE(utf8);
    auto run = run_program(typed(utf8));
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(platform::screen_text(run.machine(), 19, 23, 43), "Invalid Selection - Hit Any Key to Continue")
        << screen_dump(run.machine());
  }
}

// The set-up screen's pop-up menu beeps twice, as at any invalid entry, and
// waits on; a key the PC can type (e with an acute) is invalid there too.
TEST_F(UntypableKeys, ThePopUpMenuBeeps) {
  auto before = run_program(kLoadOffered + "2{Enter}");
  ASSERT_FALSE(before.ended);
  const int bells_before = bells_in_stdout(before.machine());
  for (const char* utf8 : {"\xE2\x82\xAC", "\xC3\xA9"}) {
    SCOPED_TRACE(utf8);
    auto run = run_program(kLoadOffered + "2{Enter}" + typed(utf8));
    ASSERT_FALSE(run.ended);
    EXPECT_EQ(bells_in_stdout(run.machine()) - bells_before, 2);
    EXPECT_EQ(platform::screen_text(run.machine(), 2, 24, 7), "File = ") << screen_dump(run.machine());
  }
}

}  // namespace
