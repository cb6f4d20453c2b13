// generate and cross as a user relies on them: a seed repeats a run byte for
// byte, the file holds the core's run of the options given (generate_range,
// cross_range, whose rules and whose full-strength run, the full-screen
// program's, tests/timbrale/test_variation.cpp checks), diff names exactly
// the generated range, and the line printed repeats the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"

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

// The options as one line, for messages.
std::string joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
  return line;
}

// The genes of a --keep list that the core takes.
GeneSet gene_set(const char* list) {
  const Result<GeneSet> genes = parse_genes(list);
  EXPECT_TRUE(genes.ok()) << list;
  return genes ? *genes : GeneSet();
}

// The image in with its programs as run leaves them, header and end byte kept.
Image core_image(const Image& in, const std::function<void(Bank&)>& run) {
  Bank bank{};
  EXPECT_EQ(unpack_bank(in.data(), bank), UnpackResult::Ok);
  run(bank);
  Image out = in;
  pack_bank(bank, out.data());
  return out;
}

// One run of a command and the core's run that its options stand for.
struct CoreCase {
  std::vector<std::string> options;  // between the command's name and IN
  std::function<void(Bank&)> run;
};

TEST_F(Generate, WritesTheCoresRunOfItsOptions) {
  auto range = [](int model, int from, int to, int seed, Steering steering) {
    return [=](Bank& programs) { generate_range(programs, model, from, to, seed, steering); };
  };
  const CoreCase cases[] = {
      {{"--model", "3", "--start", "10", "--end", "19", "--seed", "4242"},
       range(3, 10, 19, 4242, Steering{})},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "65535"}, range(42, 0, 99, 65535, Steering{})},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "31337", "--strength", "100"},
       range(42, 0, 99, 31337, Steering{100, {}, false})},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "77", "--strength", "8", "--keep", "effects", "--names", "numbered"},
       range(42, 0, 99, 77, Steering{8, gene_set("effects"), true})},
      {{"--model", "3", "--start", "20", "--end", "29", "--seed", "0", "--keep", "tone,effect2", "--names",
        "model"},
       range(3, 20, 29, 0, Steering{kFullStrength, gene_set("tone,effect2"), false})},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "77", "--nudge", "30", "--keep", "effects"},
       range(42, 0, 99, 77, Steering{30, gene_set("effects"), false, true})},
      {{"--model", "42", "--start", "5", "--end", "9", "--seed", "77", "--retype", "12", "--keep", "effect2"},
       range(42, 5, 9, 77, Steering{0, gene_set("effect2"), false, false, 12})},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "77", "--retype", "30", "--nudge", "5", "--names",
        "numbered"},
       range(42, 0, 99, 77, Steering{5, {}, true, true, 30})},
  };
  int n = 0;
  for (const CoreCase& c : cases)
    EXPECT_EQ(generate(c.options, "out" + std::to_string(n++) + ".syx"), core_image(bank, c.run))
        << joined(c.options);
}

// --settings: without a nudge each program of the range is the model
// retyped at those settings (the middle without the option); with one, the
// core's run of them.
TEST_F(Generate, RetypesAtTheSettingsGiven) {
  // Type 25 draws six parameters of each effect, of 2 to 105 values.
  auto retypes = [](RetypeSettings settings, const char* keep) {
    return [=](Bank& programs) {
      const Program child = retyped(programs[42], 25, gene_set(keep), settings);
      for (int p = 5; p <= 9; ++p) std::copy(child.begin(), child.end(), programs[p]);
    };
  };
  const Steering nudged_high{5, {}, false, true, 25, RetypeSettings::HighFirst};
  const std::vector<std::string> range = {"--model", "42", "--start", "5", "--end", "9", "--seed", "77",
                                          "--retype", "25"};
  auto with = [&range](std::vector<std::string> options) {
    options.insert(options.begin(), range.begin(), range.end());
    return options;
  };
  const CoreCase cases[] = {
      {with({"--keep", "tone"}), retypes(RetypeSettings::Middle, "tone")},
      {with({"--settings", "middle", "--keep", "tone"}), retypes(RetypeSettings::Middle, "tone")},
      {with({"--settings", "low", "--keep", "tone"}), retypes(RetypeSettings::LowFirst, "tone")},
      {with({"--settings", "high", "--keep", "effect2"}), retypes(RetypeSettings::HighFirst, "effect2")},
      {with({"--settings", "high", "--nudge", "5"}),
       [=](Bank& programs) { generate_range(programs, 42, 5, 9, 77, nudged_high); }},
  };
  std::set<Image> made;
  int n = 0;
  for (const CoreCase& c : cases) {
    const Image image = generate(c.options, "retyped" + std::to_string(n++) + ".syx");
    EXPECT_EQ(image, core_image(bank, c.run)) << joined(c.options);
    made.insert(image);
  }
  EXPECT_EQ(made.size(), std::size(cases) - 1);  // only the middle given and not given alike
}

// --draw-from and --draw-file: the core's run drawing from those programs,
// by numbers or by a word of their names (the model left out unless named
// by its number), of IN or of another file.
TEST_F(Generate, DrawsFromTheProgramsItsOptionsName) {
  Bank mates{};
  dump_testing::fill_bank(mates, 9);
  dir.write("mates.syx", dump_testing::image_of(mates));
  auto drawing = [&mates](int model, int seed, Steering steering, std::vector<int> numbers, bool from_mates) {
    return [=, &mates](Bank& programs) {
      std::vector<Program> sources;
      for (int p : numbers) {
        const std::int8_t* source = from_mates ? mates[p] : programs[p];
        sources.emplace_back();
        std::copy(source, source + kProgramBytes, sources.back().begin());
      }
      Steering with = steering;
      with.sources = sources;
      generate_range(programs, model, 0, 99, seed, with);
    };
  };
  std::vector<int> all(100);
  for (int p = 0; p < 100; ++p) all[static_cast<std::size_t>(p)] = p;
  const CoreCase cases[] = {
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "9", "--draw-from", "0-9,50", "--strength", "50"},
       drawing(42, 9, Steering{50, {}, false}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 50}, false)},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "9", "--draw-from", "name:prog 4"},
       drawing(42, 9, Steering{}, {40, 41, 43, 44, 45, 46, 47, 48, 49}, false)},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "9", "--draw-from", "40-44"},
       drawing(42, 9, Steering{}, {40, 41, 42, 43, 44}, false)},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "9", "--draw-file", "mates.syx", "--draw-from", "3-5", "--nudge", "20"},
       drawing(42, 9, Steering{20, {}, false, true}, {3, 4, 5}, true)},
      {{"--model", "42", "--start", "0", "--end", "99", "--seed", "9", "--draw-file", "mates.syx"}, drawing(42, 9, Steering{}, all, true)},
  };
  int n = 0;
  for (const CoreCase& c : cases)
    EXPECT_EQ(generate(c.options, "drawn" + std::to_string(n++) + ".syx"), core_image(bank, c.run))
        << joined(c.options);
}

// The program numbers at the start of diff's lines.
std::set<int> programs_named(const std::string& diff_output) {
  std::set<int> programs;
  std::istringstream lines(diff_output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("header:") || line.starts_with("   ")) continue;  // a line carried on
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
    if (!line.starts_with("   ")) {
      EXPECT_NE(line.find(" -> Prog 42: name "), std::string::npos) << line;
    }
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

  const Image nudged = generate({"--model", "3", "--start", "20", "--end", "29", "--nudge", "12"}, "nudged.syx");
  const std::vector<std::string> nudged_options = printed_options(last.out);
  EXPECT_NE(std::find(nudged_options.begin(), nudged_options.end(), "--nudge"), nudged_options.end())
      << last.out;
  EXPECT_EQ(generate(nudged_options, "nudged-again.syx"), nudged);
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

TEST_F(Generate, CrossWritesTheCoresChildrenOfItsOptions) {
  // The merges below join the mate's changes from IN's program 3, the model:
  // every gene in which the mate differs from it. Program 7 of mates.syx is
  // a variation of it in two genes, so that a third parent's changes join
  // where the mate left the model's genes.
  constexpr int kBase = 3;
  Bank mates{};
  dump_testing::fill_bank(mates, 9);
  Bank in{};
  ASSERT_EQ(unpack_bank(bank.data(), in), UnpackResult::Ok);
  std::copy(in[kBase], in[kBase] + kProgramBytes, mates[7]);
  mates[7][genes()[0].parameters] = static_cast<std::int8_t>(mates[7][genes()[0].parameters] ^ 1);
  mates[7][genes()[2].first_byte] = static_cast<std::int8_t>(mates[7][genes()[2].first_byte] ^ 1);
  dir.write("mates.syx", dump_testing::image_of(mates));
  // A third parent, when there is one, is IN's program of that number.
  auto children = [&mates](int m, int n, bool from_mates, int from, int to, int seed, Crossing crossing,
                           Steering steering, int third = -1) {
    return [=, &mates](Bank& programs) {
      Crossing with_base = crossing;
      std::copy(programs[kBase], programs[kBase] + kProgramBytes, with_base.base.begin());
      if (third >= 0) with_base.third = copy_of(programs[third]);
      cross_range(programs, programs[m], from_mates ? mates[n] : programs[n], from, to, seed, with_base,
                  steering);
    };
  };
  const Crossing merge{Crossing::Kind::Merge};
  // clang-format off
  const CoreCase cases[] = {
      {{"--model", "3", "--mate", "60", "--start", "10", "--end", "29", "--seed", "99"},
       children(3, 60, false, 10, 29, 99, Crossing{}, Steering{0, {}, false})},
      {{"--model", "3", "--mate", "3", "--mate-file", "mates.syx", "--start", "10", "--end", "29",
        "--seed", "99"},
       children(3, 3, true, 10, 29, 99, Crossing{}, Steering{0, {}, false})},
      {{"--model", "7", "--mate", "12", "--mate-file", "mates.syx", "--start", "20", "--end", "79",
        "--seed", "65535", "--bias", "30", "--strength", "8", "--keep", "tone", "--names", "numbered"},
       children(7, 12, true, 20, 79, 65535, Crossing{Crossing::Kind::Genes, 30}, Steering{8, gene_set("tone"), true})},
      {{"--model", "50", "--mate", "60", "--start", "0", "--end", "40", "--seed", "1", "--bias", "100",
        "--keep", "effect1,tone5"},
       children(50, 60, false, 0, 40, 1, Crossing{Crossing::Kind::Genes, 100},
                Steering{0, gene_set("effect1,tone5"), false})},
      {{"--model", "3", "--mate", "60", "--start", "10", "--end", "29", "--seed", "99", "--nudge", "20"},
       children(3, 60, false, 10, 29, 99, Crossing{}, Steering{20, {}, false, true})},
      {{"--model", "3", "--mate", "60", "--merge", "3", "--start", "10", "--end", "29", "--seed", "99",
        "--keep", "tone2"},
       children(3, 60, false, 10, 29, 99, merge, Steering{0, gene_set("tone2"), false})},
      {{"--model", "3", "--mate", "7", "--mate-file", "mates.syx", "--merge", "3", "--start", "10", "--end",
        "29", "--seed", "99", "--nudge", "6"},
       children(3, 7, true, 10, 29, 99, merge, Steering{6, {}, false, true})},
      // A third parent's changes join too; the third is IN's, the mate from another file or not.
      {{"--model", "3", "--mate", "7", "--mate-file", "mates.syx", "--merge", "3", "--third", "61", "--start",
        "10", "--end", "29", "--seed", "99", "--keep", "tone2"},
       children(3, 7, true, 10, 29, 99, merge, Steering{0, gene_set("tone2"), false}, 61)},
      {{"--model", "3", "--mate", "60", "--blend", "--start", "10", "--end", "29", "--seed", "99", "--names",
        "numbered"},
       children(3, 60, false, 10, 29, 99, Crossing{Crossing::Kind::Blend}, Steering{0, {}, true})},
  };
  // clang-format on
  int n = 0;
  for (const CoreCase& c : cases) {
    std::vector<std::string> args = {"cross"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::string out = "children" + std::to_string(n++) + ".syx";
    args.insert(args.end(), {"bank.syx", out});
    last = run_command(dir, args);
    ASSERT_EQ(last.status, 0) << joined(c.options) << "\n" << last.err;
    EXPECT_EQ(dir.read(out), core_image(bank, c.run)) << joined(c.options);
  }
}

}  // namespace
