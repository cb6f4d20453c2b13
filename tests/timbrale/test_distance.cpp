// The distance between programs: tone bytes by their difference, effects by
// type and by their drawn parameters, scaled per type.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <span>

#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/distance.h"

namespace {

Program program_with(int type1, int type2) {
  Program p{};
  p[11] = static_cast<std::int8_t>(type1);
  p[12] = static_cast<std::int8_t>(type2);
  return p;
}

// A change to a program and the distance it makes, either way round.
struct Case {
  const char* what;
  void (*change)(Program&);
  double expected;
};

void expect_distances(std::span<const Case> cases, double (*distance)(ProgramView, ProgramView)) {
  for (const Case& c : cases) {
    const Program a = program_with(22, 24);
    Program b = a;
    c.change(b);
    EXPECT_NEAR(distance(a, b), c.expected, 1e-9) << c.what;
    EXPECT_NEAR(distance(b, a), c.expected, 1e-9) << c.what << ", the other way";
  }
}

TEST(Distance, GeneByGene) {
  const Case cases[] = {
      {"the same", [](Program&) {}, 0.0},
      {"tone1 and tone16",
       [](Program& p) {
         p[36] = 7;
         p[114] = -3;
       },
       10.0},
      {"a copied byte or the name",
       [](Program& p) {
         p[0] = 'X';
         p[13] = 5;
         p[38] = 9;
       },
       0.0},
      {"another first type", [](Program& p) { p[11] = 23; }, 40.0},
      {"both types",
       [](Program& p) {
         p[11] = 23;
         p[12] = 0;
       },
       80.0},
      // type 22 draws byte 21 only, 0 to 9: random pairs differ by 3.3 on average
      {"a drawn parameter", [](Program& p) { p[21] = 5; }, 5 * 40.0 / 3.3},
      {"a parameter the type does not draw", [](Program& p) { p[20] = 5; }, 0.0},
  };
  expect_distances(cases, program_distance);
}

TEST(Distance, AnEffectOutsideTheTypeTableCountsOnlyItsType) {
  Program a = program_with(40, 40), b = program_with(40, 40);
  b[20] = 9;
  EXPECT_EQ(program_distance(a, b), 0.0);
  b[12] = 41;
  EXPECT_EQ(program_distance(a, b), 40.0);
}

// The sound's distance: the genes' as above, and each other byte from 10
// to 123 by the difference of its signed values; the name never.
TEST(SoundDistance, TheGenesAndTheOtherBytes) {
  const Case cases[] = {
      {"the same", [](Program&) {}, 0.0},
      {"the name", [](Program& p) { std::memcpy(p.data(), "Other Name", kNameBytes); }, 0.0},
      {"byte 10", [](Program& p) { p[10] = 5; }, 5.0},
      {"bytes 13 and 123, signed",
       [](Program& p) {
         p[13] = -3;
         p[123] = 4;
       },
       7.0},
      {"a tone gene and byte 38",
       [](Program& p) {
         p[36] = 7;
         p[38] = 2;
       },
       9.0},
      {"another first type", [](Program& p) { p[11] = 23; }, 40.0},
  };
  expect_distances(cases, sound_distance);
}

// The bounds the search of dups --within rules pairs out by: never above
// the distance, and the closer one equal to it when the effects' drawn
// parameters are equal.
TEST(SoundDistance, TheBoundsLieBelowIt) {
  std::mt19937 draw(7);
  int tight = 0;
  for (int pair = 0; pair < 2000; ++pair) {
    Program a;
    for (auto& b : a) b = static_cast<std::int8_t>(draw());
    Program b = a;
    a[11] = static_cast<std::int8_t>(draw() % 33);  // a type in the table, mostly drawing parameters
    b[11] = pair % 3 == 0 ? static_cast<std::int8_t>(draw() % 33) : a[11];
    for (int changed = static_cast<int>(draw() % 20); changed > 0; --changed)
      b[kNameBytes + draw() % (kProgramBytes - kNameBytes)] = static_cast<std::int8_t>(draw());
    const double distance = sound_distance(a, b);
    const int bound = sound_distance_bound(a, b);
    EXPECT_LE(sketch_distance(sound_sketch(a), sound_sketch(b)), bound) << "pair " << pair;
    EXPECT_LE(bound, distance) << "pair " << pair;
    const double effects = gene_distance(a, b, 0) + gene_distance(a, b, 1);
    if (effects == kTypeDistance * ((a[11] != b[11]) + (a[12] != b[12]))) {
      EXPECT_EQ(bound, distance) << "pair " << pair;
      ++tight;
    }
  }
  EXPECT_GT(tight, 100) << "the pairs should often have their effects' parameters equal";
}

}  // namespace
