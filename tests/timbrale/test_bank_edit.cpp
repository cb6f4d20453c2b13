// The bank's edits: programs copied within and between banks, swapped,
// renamed with the name's check; and the groups of programs that sound the
// same or share a name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank_edit.h"
#include "timbrale/distance.h"
#include "timbrale/generator.h"
#include "tools/demo_bank.h"

namespace {

// Program p of a bank made by fill_bank with this salt.
Program filled_program(int salt, int p) {
  Bank bank;
  dump_testing::fill_bank(bank, salt);
  Program program;
  std::memcpy(program.data(), bank[p], kProgramBytes);
  return program;
}

bool same_program(const std::int8_t* a, const Program& b) {
  return std::memcmp(a, b.data(), kProgramBytes) == 0;
}

TEST(CopyPrograms, IntoTheSlotsFromAtOn) {
  struct Case {
    const char* what;
    bool same_bank;  // source and target one bank
    int first, last, at;
    std::vector<int> from;  // what each slot of the target holds after: the source's program, -1 as it was
  };
  auto unchanged = [](std::vector<std::pair<int, int>> moved) {
    std::vector<int> from(kPrograms, -1);
    for (const auto& [at, program] : moved) from[static_cast<std::size_t>(at)] = program;
    return from;
  };
  const Case cases[] = {
      {"one program", false, 12, 12, 40, unchanged({{40, 12}})},
      {"a range", false, 3, 5, 97, unchanged({{97, 3}, {98, 4}, {99, 5}})},
      {"a range onto itself, shifted up", true, 10, 12, 11, unchanged({{11, 10}, {12, 11}, {13, 12}})},
      {"a range onto itself, shifted down", true, 11, 13, 10, unchanged({{10, 11}, {11, 12}, {12, 13}})},
      {"backward: nothing", false, 5, 3, 40, unchanged({})},
      {"past 99: nothing", false, 3, 5, 98, unchanged({})},
      {"a slot below 0: nothing", false, -1, 2, 40, unchanged({})},
      {"a source past 99: nothing", false, 99, 100, 0, unchanged({})},
  };
  for (const Case& c : cases) {
    Bank source;
    Bank target;
    dump_testing::fill_bank(source, 1);
    dump_testing::fill_bank(target, c.same_bank ? 1 : 2);
    copy_programs(c.same_bank ? target : source, c.first, c.last, target, c.at);
    for (int p = 0; p < kPrograms; ++p) {
      const int from = c.from[static_cast<std::size_t>(p)];
      const Program expected = from < 0 ? filled_program(c.same_bank ? 1 : 2, p) : filled_program(1, from);
      EXPECT_TRUE(same_program(target[p], expected)) << c.what << ", slot " << p;
    }
  }
}

TEST(PutProgram, OneSlotOnly) {
  Bank bank;
  dump_testing::fill_bank(bank, 2);
  const Program program = filled_program(1, 7);
  put_program(bank, 99, program);
  put_program(bank, 100, program);  // outside the bank: nothing
  put_program(bank, -1, program);
  for (int p = 0; p < kPrograms; ++p)
    EXPECT_TRUE(same_program(bank[p], p == 99 ? program : filled_program(2, p))) << p;
}

TEST(SwapPrograms, TwoChangePlaces) {
  Bank bank;
  dump_testing::fill_bank(bank, 1);
  swap_programs(bank, 0, 99);
  swap_programs(bank, 5, 100);  // outside the bank: nothing
  for (int p = 0; p < kPrograms; ++p)
    EXPECT_TRUE(same_program(bank[p], filled_program(1, p == 0 ? 99 : p == 99 ? 0 : p))) << p;
}

TEST(CheckName, PrintableAsciiOfTenAtMost) {
  struct Case {
    std::string name;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"Night Pad", std::nullopt},
      {"", "empty, or blanks only: the display would show no name"},
      {"   ", "empty, or blanks only: the display would show no name"},
      {"ABCDEFGHIJ", std::nullopt},
      {" ~!{}", std::nullopt},
      {"ABCDEFGHIJK", "11 characters, and the instrument's display shows 10"},
      {"Caf\xc3\xa9", "character 4 is not printable ASCII, all that the instrument's display shows"},
      {"Tab\there", "character 4 is not printable ASCII, all that the instrument's display shows"},
      {"Del\x7f", "character 4 is not printable ASCII, all that the instrument's display shows"},
      {std::string("Nul\0", 4), "character 4 is not printable ASCII, all that the instrument's display shows"},
      // what cannot be written at all is said before the length
      {"\xc3\xa9tait un pad", "character 1 is not printable ASCII, all that the instrument's display shows"},
  };
  for (const Case& c : cases) {
    const Status checked = check_name(c.name);
    EXPECT_EQ(checked ? std::nullopt : std::optional<std::string>(checked.error()), c.error) << c.name;
    if (!checked) {
      EXPECT_EQ(checked.fault().kind, FaultKind::Usage) << c.name;
    }
  }
}

TEST(RenameProgram, PaddedWithBlanksOrRefused) {
  struct Case {
    const char* name;
    int number;
    bool renamed;
    const char* bytes;  // the name's ten bytes after
  };
  const Case cases[] = {
      {"Night Pad", 3, true, "Night Pad "},
      {"", 3, false, nullptr},
      {"ABCDEFGHIJ", 99, true, "ABCDEFGHIJ"},
      {"ABCDEFGHIJK", 3, false, nullptr},
      {"Caf\xc3\xa9", 3, false, nullptr},
      {"Night Pad", 100, false, nullptr},
  };
  for (const Case& c : cases) {
    Bank bank;
    dump_testing::fill_bank(bank, 1);
    EXPECT_EQ(rename_program(bank, c.number, c.name), c.renamed) << c.name;
    for (int p = 0; p < kPrograms; ++p) {
      Program expected = filled_program(1, p);
      if (c.renamed && p == c.number) std::memcpy(expected.data(), c.bytes, kNameBytes);
      EXPECT_TRUE(same_program(bank[p], expected)) << c.name << ", program " << p;
    }
  }
}

// Programs made from a few bases: the name, the base's sound and bytes changed.
struct Made {
  const char* name;
  int base;
  std::vector<std::pair<int, int>> bytes;  // byte, value
};

std::vector<Program> programs_of(const std::vector<Made>& made) {
  std::vector<Program> programs;
  for (const Made& m : made) {
    Program p = filled_program(1, m.base);
    std::memset(p.data(), ' ', kNameBytes);
    std::memcpy(p.data(), m.name, std::strlen(m.name));
    for (const auto& [y, value] : m.bytes) p[static_cast<std::size_t>(y)] = static_cast<std::int8_t>(value);
    programs.push_back(p);
  }
  return programs;
}

std::vector<ProgramView> views_of(const std::vector<Program>& programs) {
  return {programs.begin(), programs.end()};
}

TEST(SoundGroups, EqualButTheNameOrWithinADistance) {
  // 0, 2 and 5 share a sound under three names; 1 and 4 one under one name;
  // 3 is 1 away from 1 in a byte outside the genes; 6 is 3 away from 3 in a
  // tone byte; 7 stands alone.
  const std::vector<Program> programs = programs_of({
      {"Pad", 10, {}},
      {"Bell", 20, {}},
      {"Pad 2", 10, {}},
      {"Bell", 20, {{13, 5}}},
      {"Bell", 20, {}},
      {"Other", 10, {}},
      {"Bell", 20, {{13, 5}, {36, 0}}},
      {"Alone", 30, {}},
  });
  struct Case {
    const char* what;
    std::optional<double> within;
    ProgramGroups expected;
  };
  const double step = std::abs(5 - programs[1][13]);
  const double tone = std::abs(programs[3][36]);  // tone1 of program 6 is 0
  ASSERT_GT(tone, step) << "the table needs 6 farther from 3 than 3 from 1";
  const Case cases[] = {
      {"equal", std::nullopt, {{0, 2, 5}, {1, 4}}},
      {"within 0 is equal here", 0.0, {{0, 2, 5}, {1, 4}}},
      {"within the byte's step", step, {{0, 2, 5}, {1, 3, 4}}},
      {"a chain: 6 near 3, 3 near 1", std::max(step, tone), {{1, 3, 4, 6}, {0, 2, 5}}},
  };
  for (const Case& c : cases) EXPECT_EQ(sound_groups(views_of(programs), c.within), c.expected) << c.what;
}

// The groups that measuring every pair finds: what the search must find.
ProgramGroups pairwise_groups(const std::vector<ProgramView>& programs, double within) {
  const std::size_t n = programs.size();
  std::vector<bool> taken(n, false);
  ProgramGroups groups;
  for (std::size_t first = 0; first < n; ++first) {
    if (taken[first]) continue;
    taken[first] = true;
    std::vector<std::size_t> group{first};
    for (std::size_t next = 0; next < group.size(); ++next)
      for (std::size_t j = 0; j < n; ++j)
        if (!taken[j] && sound_distance(programs[group[next]], programs[j]) <= within) {
          taken[j] = true;
          group.push_back(j);
        }
    std::sort(group.begin(), group.end());
    if (group.size() > 1) groups.push_back(group);
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return groups;
}

// Variations of demo programs, raw bytes (negative ones too), and near
// copies of them: a few bytes moved a little, a type or a drawn parameter
// changed, exact copies, and copies of copies, so that pairs lie at every
// distance around the bounds the search uses.
std::vector<Program> near_programs() {
  Bank demo;
  make_demo_bank(demo);
  std::mt19937 draw(38);
  std::vector<Program> programs;
  for (int k = 0; k < 40; ++k) {
    Program base;
    if (k % 4 == 3)
      for (auto& b : base) b = static_cast<std::int8_t>(draw());
    else
      base = generated_program(demo[k % 7], static_cast<std::int16_t>(k + 1));
    programs.push_back(base);
    for (int copy = 0; copy < 4; ++copy) {
      Program near = copy == 3 ? programs.back() : base;  // the last a copy of a copy
      const unsigned change = draw() % 5;  // else only bytes moved, or the same sound
      if (change == 1) near[11] = static_cast<std::int8_t>(draw() % kEffectTypes);  // a type
      if (change == 2) near[20 + draw() % 16] += static_cast<std::int8_t>(draw() % 4);  // a parameter
      for (int moved = static_cast<int>(draw() % 5); moved > 0; --moved)
        near[kNameBytes + draw() % (kProgramBytes - kNameBytes)] +=
            static_cast<std::int8_t>(draw() % 31) - 15;
      programs.push_back(near);
    }
  }
  return programs;
}

TEST(SoundGroups, WithinADistanceAsEveryPairMeasured) {
  const std::vector<Program> programs = near_programs();
  const std::vector<ProgramView> views = views_of(programs);
  std::set<ProgramGroups> found;
  for (const double within : {-1.0, 0.0, 1.0, 7.0, 15.5, 39.0, 40.0, 41.0, 50.0, 79.0, 80.0, 81.0, 120.0, 200.0,
                              400.0, 1000.0, 99999.0}) {
    const ProgramGroups expected = pairwise_groups(views, within);
    EXPECT_EQ(sound_groups(views, within), expected) << "within " << within;
    found.insert(expected);
  }
  EXPECT_GE(found.size(), 10u) << "the distances should group these programs in many ways";
}

TEST(SoundGroups, ProgressHearsOfEverySound) {
  const std::vector<Program> programs = programs_of({{"Pad", 10, {}}, {"Pad", 10, {}}, {"Bell", 20, {}}});
  std::vector<std::pair<std::size_t, std::size_t>> heard;
  sound_groups(views_of(programs), 5.0,
               [&](std::size_t done, std::size_t total) { heard.emplace_back(done, total); });
  const std::vector<std::pair<std::size_t, std::size_t>> expected{{0, 2}, {1, 2}, {2, 2}};
  EXPECT_EQ(heard, expected);
}

TEST(NameClashes, OneNameAndSeveralSounds) {
  const std::vector<Program> programs = programs_of({
      {"Pad", 10, {}},
      {"Pad", 11, {}},    // another sound: a clash with 0
      {"Bell", 20, {}},
      {"Bell", 20, {}},   // the same sound as 2: no clash
      {"", 30, {}},
      {"", 31, {}},       // blank names never clash
      {"Pad", 12, {}},
      {"Pad  ", 12, {}},  // trailing blanks aside: the same name as 0
  });
  const std::vector<ProgramView> views = views_of(programs);
  EXPECT_EQ(name_clashes(views, sound_groups(views, std::nullopt)), (ProgramGroups{{0, 1, 6, 7}}));
}

}  // namespace
