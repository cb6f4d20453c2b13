// The commands' errors carry the cause the system gave, where it says more
// than the screens' own texts: the core's outcome brings the error number
// it met.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

using cli_testing::CommandRun;
using testing_support::TempDir;

// A name longer than the system allows for one directory entry.
const std::string kLongName = std::string(300, 'n') + ".syx";

struct CauseCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string err;  // all of standard error
};

void PrintTo(const CauseCase& c, std::ostream* os) {
  *os << c.label;
}

class Causes : public ::testing::TestWithParam<CauseCase> {};

TEST_P(Causes, AreAddedToTheScreensTexts) {
  const CauseCase& c = GetParam();
  TempDir dir;
  dir.write("bank.syx", cli_testing::named_image());
  ASSERT_EQ(mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.path() / "folder");
  const CommandRun run = cli_testing::run_command(dir, c.args);
  EXPECT_EQ(run.status, c.status);
  // The line as it is said; one too long for 80 columns (a long name) in
  // lines within them (the breaking is tested where it lives).
  if (cli_testing::columns_of(c.err) <= 80) {
    EXPECT_EQ(run.err, c.err);
  } else {
    EXPECT_EQ(cli_testing::without_blanks(run.err), cli_testing::without_blanks(c.err)) << run.err;
    for (const std::string& line : cli_testing::lines_of(run.err)) EXPECT_LT(cli_testing::columns_of(line), 80u);
  }
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bank.syx", "fifo", "folder"}));
}

const std::string kNotOpened = "Could Not Open Input File!!!";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, Causes, ::testing::Values(
    CauseCase{"ListADirectory", {"list", "folder"}, 1, "timbrale: folder: " + kNotOpened + " (Is a directory)\n"},
    CauseCase{"ListAFifo", {"list", "fifo"}, 1, "timbrale: fifo: " + kNotOpened + " (not a regular file)\n"},
    CauseCase{"ListADevice", {"list", "/dev/null"}, 1, "timbrale: /dev/null: " + kNotOpened + " (not a regular file)\n"},
    CauseCase{"ListANameTooLong", {"list", kLongName}, 1,
              "timbrale: " + kLongName + ": " + kNotOpened + " (File name too long)\n"},
    // The screen's text says it all: nothing is added.
    CauseCase{"ListAMissingFile", {"list", "absent.syx"}, 1, "timbrale: absent.syx: File Does Not Exist!!!\n"},
    CauseCase{"ListThroughAFile", {"list", "bank.syx/x.syx"}, 1,
              "timbrale: bank.syx/x.syx: File Does Not Exist!!! (Not a directory)\n"},
    CauseCase{"DiffADirectory", {"diff", "bank.syx", "folder"}, 2, "timbrale: folder: " + kNotOpened + " (Is a directory)\n"},
    CauseCase{"SendADirectory", {"send", "--port", "nodir/midi", "folder"}, 1,
              "timbrale: folder: " + kNotOpened + " (Is a directory)\n"},
    CauseCase{"GenerateFromAFifo", {"generate", "--model", "3", "--start", "10", "--end", "19", "fifo", "new.syx"}, 1,
              "timbrale: fifo: " + kNotOpened + " (not a regular file)\n"},
    CauseCase{"GenerateIntoANameTooLong", {"generate", "--model", "3", "--start", "10", "--end", "19", "bank.syx", kLongName}, 1,
              "timbrale: " + kLongName + ": Could Not Open Output File!!! (File name too long)\n"},
    CauseCase{"GenerateIntoADirectoryName", {"generate", "--model", "3", "--start", "10", "--end", "19", "bank.syx", "folder/"}, 1,
              "timbrale: folder/: File Exists - Select Another Name!!!\n"},
    CauseCase{"ReceiveIntoANameTooLong", {"receive", "--port", "nodir/midi", kLongName}, 1,
              "timbrale: " + kLongName + ": Could Not Open Output File!!! (File name too long)\n"}),
    dump_testing::label_name<CauseCase>);
// clang-format on

// Where a directory may not be written to, the system's reason says why.
TEST(Causes, ADirectoryThatMayNotBeWrittenTo) {
  TempDir dir;
  dir.write("bank.syx", cli_testing::named_image());
  std::filesystem::create_directory(dir.path() / "locked");
  ASSERT_EQ(chmod((dir.path() / "locked").c_str(), 0555), 0);
  ASSERT_EQ(chmod((dir.path() / "bank.syx").c_str(), 0644), 0);
  cli_testing::check_commands_unprivileged(dir, [&] {
    const CommandRun run = cli_testing::run_command(
        dir, {"generate", "--model", "3", "--start", "10", "--end", "19", "--seed", "1", "bank.syx", "locked/new.syx"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "timbrale: locked/new.syx: Could Not Open Output File!!! (Permission denied)\n");
  });
}

}  // namespace
