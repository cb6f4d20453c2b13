// generate as a user relies on it: a seed repeats a run byte for byte, the
// file equals what the full-screen program saves after one run with the
// clock reading that seed, diff names exactly the generated range, and the
// line it prints repeats the run.
#include <gtest/gtest.h>

#include <cstring>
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
#include "timbrale/genes.h"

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

// The options between the parentheses of a summary line.
std::vector<std::string> printed_options(const std::string& summary) {
  const std::size_t open = summary.find('(');
  const std::size_t close = summary.find(')');
  EXPECT_TRUE(open != std::string::npos && close == summary.size() - 2) << summary;
  std::vector<std::string> options;
  if (open == std::string::npos || close == std::string::npos) return options;
  std::istringstream words(summary.substr(open + 1, close - open - 1));
  for (std::string word; words >> word;) options.push_back(word);
  return options;
}

// Without --seed the seed comes from the system; the options printed repeat the run.
TEST_F(Generate, ThePrintedOptionsRepeatTheRun) {
  const Image first = generate({"--model", "3", "--start", "20", "--end", "29"}, "first.syx");
  const std::vector<std::string> options = printed_options(last.out);
  ASSERT_EQ(options.size(), 8u) << last.out;
  EXPECT_EQ(generate(options, "again.syx"), first);

  const Image steered = generate({"--model", "3", "--start", "20", "--end", "29", "--strength", "8", "--keep",
                                  "effects", "--names", "numbered"},
                                 "steered.syx");
  const std::vector<std::string> steered_options = printed_options(last.out);
  ASSERT_EQ(steered_options.size(), 14u) << last.out;
  EXPECT_EQ(generate(steered_options, "steered-again.syx"), steered);
}

// Runs started in the same second take different seeds from the system.
TEST_F(Generate, RunsWithoutSeedDiffer) {
  std::set<std::string> seeds;
  for (int run = 0; run < 5; ++run) {
    generate({"--model", "3", "--start", "20", "--end", "29"}, "run" + std::to_string(run) + ".syx");
    const std::vector<std::string> options = printed_options(last.out);
    ASSERT_EQ(options.size(), 8u) << last.out;
    seeds.insert(options[7]);
  }
  // The clock gave one seed, or two across a second's end; 65536 seeds from
  // the system give five, or four once in some 6500 runs.
  EXPECT_GE(seeds.size(), 4u);
}

// Strength 100 is the run without it, for any seed.
TEST_F(Generate, FullStrengthIsTheRunWithoutStrength) {
  for (const char* seed : {"0", "1", "4242", "31337", "65535"}) {
    const std::vector<std::string> options = {"--model", "42", "--start", "0", "--end", "99", "--seed", seed};
    std::vector<std::string> full = options;
    full.insert(full.end(), {"--strength", "100"});
    EXPECT_EQ(generate(full, std::string("full") + seed + ".syx"),
              generate(options, std::string("plain") + seed + ".syx"))
        << "seed " << seed;
  }
}

// What diff --values shows of a steered run: kept effects never differ from
// the model, names are numbered, a low strength changes little.
TEST_F(Generate, KeptGenesAndNumberedNamesAsDiffShowsThem) {
  generate({"--model", "42", "--start", "0", "--end", "99", "--seed", "77", "--strength", "8", "--keep",
            "effects", "--names", "numbered"},
           "new.syx");
  // Every program against the model: a file of program 42 everywhere.
  Bank all{};
  cli_testing::fill_named_bank(all);
  for (int p = 0; p < kPrograms; ++p) std::memcpy(all[p], all[42], kProgramBytes);
  dir.write("models.syx", dump_testing::image_of(all));
  const CommandRun diff = run_command(dir, {"diff", "--values", "models.syx", "new.syx"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  std::istringstream lines(diff.out);
  int tone_lines = 0;
  std::set<int> renamed;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.find("effect"), std::string::npos) << line;
    EXPECT_EQ(line.find("byte "), std::string::npos) << line;
    const int p = std::stoi(line.substr(0, 2));
    char name[16];
    std::snprintf(name, sizeof name, "Prog 42 %02d", p);
    if (line.find("  name ") != std::string::npos) {
      EXPECT_TRUE(line.ends_with(std::string("Prog 42 -> ") + name)) << line;
      renamed.insert(p);
    }
    if (line.find("  tone") != std::string::npos) ++tone_lines;
  }
  EXPECT_EQ(renamed.size(), 100u);
  EXPECT_GT(tone_lines, 0);
  EXPECT_LT(tone_lines, 300);  // about 0.08 * 16 a program
}

// cross of two banks: every gene of a child whole from one parent, all
// else the model's, both parents in the children; the rest of IN as it was.
TEST_F(Generate, CrossTakesEachGeneWholeFromOneParent) {
  Bank mates{};
  dump_testing::fill_bank(mates, 9);
  dir.write("mates.syx", dump_testing::image_of(mates));
  last = run_command(dir, {"cross", "--model", "3", "--mate", "3", "--mate-file", "mates.syx", "--start",
                           "10", "--end", "29", "--seed", "99", "bank.syx", "children.syx"});
  ASSERT_EQ(last.status, 0) << last.err;
  Bank in{};
  Bank out{};
  ASSERT_EQ(unpack_bank(bank.data(), in), UnpackResult::Ok);
  ASSERT_EQ(unpack_bank(dir.read("children.syx").data(), out), UnpackResult::Ok);
  int from_mate = 0;
  for (int p = 0; p < kPrograms; ++p) {
    if (p < 10 || p > 29) {
      EXPECT_EQ(std::memcmp(out[p], in[p], kProgramBytes), 0) << "program " << p;
      continue;
    }
    for (int g = 0; g < kGenes; ++g) {
      const GeneBytes positions = gene_bytes(g);
      bool as_model = true;
      bool as_mate = true;
      for (int k = 0; k < positions.count; ++k) {
        as_model = as_model && out[p][positions.byte[k]] == in[3][positions.byte[k]];
        as_mate = as_mate && out[p][positions.byte[k]] == mates[3][positions.byte[k]];
      }
      EXPECT_TRUE(as_model || as_mate) << "program " << p << " gene " << genes()[g].name;
      from_mate += as_mate ? 1 : 0;
    }
    for (int y = 0; y < kProgramBytes; ++y)
      if (!gene_of_byte(y)) {
        EXPECT_EQ(out[p][y], in[3][y]) << "program " << p << " byte " << y;
      }
  }
  EXPECT_GT(from_mate, 20 * kGenes / 4);
  EXPECT_LT(from_mate, 20 * kGenes * 3 / 4);
}

}  // namespace
