// generate as a user relies on it: a seed repeats a run byte for byte, the
// file equals what the full-screen program saves after one run with the
// clock reading that seed, diff names exactly the generated range, and the
// line it prints repeats the run.
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/generator.h"

namespace {

using cli_testing::CommandRun;
using cli_testing::run_command;
using dump_testing::Image;
using testing_support::TempDir;

class Generate : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("bank.syx", bank); }

  // generate from bank.syx into out with these options; the run must succeed.
  Image generate(const std::vector<std::string>& options, const std::string& out) {
    std::vector<std::string> args = {"generate"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"bank.syx", out});
    last = run_command(dir, args);
    EXPECT_EQ(last.status, 0) << last.err;
    return dir.read(out);
  }

  TempDir dir;
  const Image bank = cli_testing::named_image();
  CommandRun last;
};

TEST_F(Generate, OneSeedGivesTheSameBytesTwoSeedsDiffer) {
  const std::vector<std::string> range = {"--model", "3", "--start", "10", "--end", "19"};
  auto with_seed = [&range](const char* seed) {
    std::vector<std::string> options = range;
    options.insert(options.end(), {"--seed", seed});
    return options;
  };
  const Image first = generate(with_seed("4242"), "a.syx");
  const Image again = generate(with_seed("4242"), "b.syx");
  const Image other = generate(with_seed("4243"), "c.syx");
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kDumpBytes));
  EXPECT_NE(first, bank);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
}

// What the full-screen program's clock reads: the seed in its low 16 bits.
constexpr int kSeed = 4242;
std::time_t clock_at_seed() {
  return static_cast<std::time_t>(0x65A00000) + kSeed;
}

TEST_F(Generate, EqualsTheFullScreenRunWithTheClockAtTheSeed) {
  const Image from_command = generate(
      {"--model", "3", "--start", "10", "--end", "19", "--seed", std::to_string(kSeed)}, "command.syx");

  // The same run on the screens: load bank.syx, model 3, programs 10 to 19,
  // one run, save as screen.syx.
  testing_support::ScopedCwd cwd(dir.path());
  const std::string menus = [] {
    std::ifstream in(testing_support::data_dir() / "TIMBRALE.h", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }();
  const std::string script = "1{Enter}" + dump_testing::deletes() + "bank.syx{Enter} " + "2{Enter}" +
                             "1{Enter}3{Enter}" + "2{Enter}10{Enter}" + "3{Enter}19{Enter}" + "4{Enter}" +
                             dump_testing::keys_past_the_run_box(menus) + "5{Enter}" + "3{Enter}" +
                             dump_testing::deletes() + "screen.syx{Enter} " + "4{Enter}";
  auto run = testing_support::run_program(script, {"", testing_support::data_dir().string()},
                                          [] { set_clock(clock_at_seed); });
  set_clock(nullptr);
  ASSERT_TRUE(run.ended) << testing_support::screen_dump(run.machine());
  EXPECT_EQ(dir.read("screen.syx"), from_command);
}

// The program numbers at the start of diff's lines.
std::set<int> programs_named(const std::string& diff_output) {
  std::set<int> programs;
  std::istringstream lines(diff_output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("header:")) continue;
    programs.insert(std::stoi(line.substr(0, 2)));
  }
  return programs;
}

TEST_F(Generate, DiffNamesExactlyTheGeneratedRange) {
  generate({"--model", "42", "--start", "10", "--end", "19", "--seed", "1234"}, "new.syx");
  const CommandRun diff = run_command(dir, {"diff", "bank.syx", "new.syx"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  const std::set<int> expected = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  EXPECT_EQ(programs_named(diff.out), expected) << diff.out;
  // Every new program carries the model's name; the header is kept.
  std::istringstream lines(diff.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_NE(line.find(" -> Prog 42: name "), std::string::npos) << line;
}

// Without --seed the seed comes from the clock; the options printed repeat the run.
TEST_F(Generate, ThePrintedOptionsRepeatTheRun) {
  const Image first = generate({"--model", "3", "--start", "20", "--end", "29"}, "first.syx");
  const std::size_t open = last.out.find('(');
  const std::size_t close = last.out.find(')');
  ASSERT_TRUE(open != std::string::npos && close == last.out.size() - 2) << last.out;
  std::vector<std::string> options;
  std::istringstream words(last.out.substr(open + 1, close - open - 1));
  for (std::string word; words >> word;) options.push_back(word);
  ASSERT_EQ(options.size(), 8u) << last.out;
  EXPECT_EQ(generate(options, "again.syx"), first);
}

}  // namespace
