// Every output format keeps within 80 columns without splitting a number
// or a word: each command run as a process on the widest values a bank can
// hold (every byte -128 or 127, effect types outside the table, names of
// ten characters) and on long file names, its lines read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

using cli_testing::CommandRun;
using testing_support::TempDir;

// A bank of every byte `value` but the names, "NAME    NN" in ten characters.
dump_testing::Image widest_image(std::int8_t value, const char* name) {
  Bank bank{};
  for (int p = 0; p < kPrograms; ++p) {
    std::memset(bank[p], value, kProgramBytes);
    char text[kNameBytes + 1];
    std::snprintf(text, sizeof text, "%s    %02d", name, p);
    std::memcpy(bank[p], text, kNameBytes);
  }
  return dump_testing::image_of(bank);
}

const std::string kLongName = "the bank of pads that the studio made last winter.syx";
// A name longer than a line: it stays whole, on a line of its own.
const std::string kLongerThanALine =
    "the bank of pads, strings and choirs that the studio made last winter, for the album.syx";

struct WidthCase {
  const char* label;
  std::vector<std::string> args;
  // Texts that each lie whole on one line of the output: a value that the
  // width would split if anything did.
  std::vector<std::string> whole;
  std::string script{};  // standard input, for evolve
};

void PrintTo(const WidthCase& c, std::ostream* os) {
  *os << c.label;
}

class OutputWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(OutputWidth, KeepsWithin80ColumnsAndEveryValueWhole) {
  const WidthCase& c = GetParam();
  TempDir dir;
  dir.write("wide.syx", widest_image(-128, "Wide"));
  dir.write("high.syx", widest_image(127, "High"));
  dir.write(kLongName, widest_image(127, "Long"));
  dir.write(kLongerThanALine, widest_image(127, "Long"));
  dir.write("script", c.script);
  const std::string script = (dir.path() / "script").string();
  const CommandRun run = cli_testing::run_command(dir, c.args, "C.UTF-8", nullptr, script.c_str());
  ASSERT_EQ(run.status, c.args.front() == "diff" ? 1 : 0) << run.err;  // diff: 1, different
  const std::vector<std::string> lines = cli_testing::lines_of(run.out);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.ends_with(" ")) << "'" << line << "'";
    if (cli_testing::columns_of(line) < 80) continue;
    // Past the width only a text longer than a line, alone on it.
    std::string alone = line.substr(line.find_first_not_of(" ("));
    if (alone.ends_with(")")) alone.pop_back();
    EXPECT_TRUE(alone.size() > 76 && std::find(c.whole.begin(), c.whole.end(), alone) != c.whole.end())
        << "over 79 columns: " << line;
  }
  for (const std::string& text : c.whole) {
    bool found = false;
    for (const std::string& line : lines) found = found || line.find(text) != std::string::npos;
    EXPECT_TRUE(found) << "'" << text << "' not whole on a line of:\n" << run.out;
  }
}

const std::string kDrawFile = "--draw-file '" + kLongName + "'";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, OutputWidth, ::testing::Values(
    WidthCase{"List", {"list", "wide.syx"}, {"99  Wide    99"}},
    WidthCase{"Show", {"show", "wide.syx", "0", "99"},
              {"99 name     Wide    99", "type -128 unknown", "20=-128", "27=-128", "28=-128", "35=-128", "123=-128"}},
    WidthCase{"Diff", {"diff", "wide.syx", "high.syx"},
              {"99 Wide    99 -> High    99:", "name 3,", "effect types 2,", "second effect 8,", "other 80"}},
    WidthCase{"DiffValues", {"diff", "--values", "wide.syx", "high.syx"},
              {"99 name     Wide    99 -> High    99", "type -128 (-128 -128 -128 -128 -128 -128 -128 -128)",
               "-> type 127 (127 127 127 127 127 127 127 127)", "99 byte 123 -128 -> 127"}},
    WidthCase{"GenerateEveryOption",
              {"generate", "--model", "3", "--start", "0", "--end", "99", "--strength", "50", "--draw-from",
               "0-37,50,60-62", "--draw-file", kLongName, "--keep", "effect1,tone1,tone2,tone3,tone4,tone5,tone6",
               "--names", "numbered", "--seed", "65535", "wide.syx", "out.syx"},
              {"with seed 65535", "--draw-from 0-37,50,60-62", kDrawFile,
               "--keep effect1,tone1,tone2,tone3,tone4,tone5,tone6", "--names numbered)"}},
    WidthCase{"GenerateRetyped",
              {"generate", "--model", "3", "--start", "10", "--end", "12", "--retype", "32", "--settings", "high",
               "--seed", "1", "wide.syx", "out.syx"},
              {"--retype 32", "--settings high)"}},
    WidthCase{"CrossEveryOption",
              {"cross", "--model", "3", "--mate", "5", "--mate-file", kLongName, "--start", "10", "--end", "99",
               "--merge", "7", "--third", "8", "--nudge", "20", "--draw-from", "name:Long", "--draw-file", kLongName,
               "--keep", "tone", "--names", "numbered", "--seed", "65535", "wide.syx", "out.syx"},
              {"--mate-file '" + kLongName + "'", kDrawFile, "--merge 7", "--third 8", "--nudge 20"}},
    WidthCase{"MorphBetweenLongNames",
              {"morph", "--start", "0", "--end", "99", kLongName + ":3", "wide.syx:5", "wide.syx", "out.syx"},
              {"'" + kLongName + ":3'", "wide.syx:5"}},
    WidthCase{"MorphFromANameLongerThanALine",
              {"morph", "--start", "0", "--end", "99", kLongerThanALine + ":3", "wide.syx:5", "wide.syx", "out.syx"},
              {"'" + kLongerThanALine + ":3'", "to wide.syx:5"}},
    WidthCase{"CopyManySpecs",
              {"copy", "10=" + kLongName + ":3", "20=high.syx:5-9", "30=" + kLongName + ":40-49", "wide.syx",
               "out.syx"},
              {"('10=" + kLongName + ":3'", "20=high.syx:5-9", "'30=" + kLongName + ":40-49')"}},
    WidthCase{"Swap", {"swap", "3", "97", "wide.syx", "out.syx"}, {"(Wide    03)", "(Wide    97)"}},
    WidthCase{"Rename", {"rename", "99", "Renamed 10", "wide.syx", "out.syx"}, {"(Wide    99)", "'Renamed 10'"}},
    WidthCase{"EvolveOffline",
              {"evolve", "--model", "3", "--offline", "--seed", "7", "--note", "48,52,55,60,64,67,71,72",
               "wide.syx", "out.syx"},
              {"20=-128", "35=-128", "type -128 unknown"},
              "show 3\ndiff 85\nlist\nhelp\nquit\nquit\n"}),
    dump_testing::label_name<WidthCase>);
// clang-format on

}  // namespace
