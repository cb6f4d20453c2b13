// Program regeneration: the random step, the seed chain, the byte classes and
// the run's handling of its settings.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <random>
#include <set>

#include "timbrale/generator.h"
#include "timbrale/run.h"
#include "timbrale/state.h"

namespace {

using Row = std::array<std::int8_t, kProgramBytes>;

// The clock the tests give the generator, and how often it was read.
std::time_t clock_value = 0;
// Lets a test tell how often a run had to take its seed from the clock: one read for a whole run
// means the later seeds were chained.
int clock_reads = 0;
std::time_t test_clock() {
  ++clock_reads;
  return clock_value;
}

// The first draw of the C library's example generator seeded with the low
// 16 bits of t.
int first_draw(std::time_t t) {
  // Masking comes before the multiplication, so times that differ only above bit 15 give the same
  // draw. The unsigned 32-bit arithmetic wraps on overflow, which the generator relies on.
  std::uint32_t next = static_cast<std::uint32_t>(t) & 0xFFFFu;
  next = next * 1103515245u + 12345u;
  // Takes bits 16 to 30 of next, so the draw lies in 0 to 32767 and fits a 16-bit seed without
  // turning negative.
  return static_cast<int>((next / 65536u) % 32768u);
}

// A calendar time, with bits above the low 16 set, whose first draw is draw.
std::time_t clock_drawing(int draw) {
  // Tries the low halves 1 to 0xFFFF in order and returns the first match, so a given draw maps to
  // the same time on each call. If nothing matches, the test is marked as failed but carries on
  // with time 0.
  for (std::time_t low = 1; low < 0x10000; ++low) {
    const std::time_t t = 0x5A3C0000 + low;
    if (first_draw(t) == draw) return t;
  }
  ADD_FAILURE() << "no clock value draws " << draw;
  return 0;
}

// Returns a copy, so a row can be kept while the bank is regenerated underneath it. p is not
// checked and must lie in 0 to kPrograms - 1.
Row row_of(const std::int8_t (&bank)[kPrograms][kProgramBytes], int p) {
  Row row;
  std::memcpy(row.data(), bank[p], kProgramBytes);
  return row;
}

// Byte roles, written independently of the generator's class table.
bool is_percent_byte(int y) {
  // Picks two neighbouring bytes out of each 11 from byte 36 on: 36 and 37, then 47 and 48, then
  // 58 and 59. Byte 38 leaves remainder 2 and is out.
  return y >= 36 && (y - 36) % 11 < 2;
}
// Besides the percent bytes, this leaves out 11 and 12, which hold the effect types, and 20 to 35,
// which hold the parameters of the two effects.
bool is_copied_byte(int y) {
  return y <= 10 || (y >= 13 && y <= 19) || (y >= 36 && !is_percent_byte(y));
}
bool is_model_only_type(int t) {
  return t == 6 || t == 7 || t == 8 || t == 27;
}

// Starts each test with the same pseudo-random bank in parm and parm2, a reference copy in loaded,
// and a clock under the test's control. Tests then set the globals, call the generator and compare
// parm2 with loaded or with generated_with.
class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_state();
    clock_value = 0;
    clock_reads = 0;
    set_clock(test_clock);
    std::mt19937 gen(41);
    for (auto& program : parm)
      for (auto& b : program) b = static_cast<std::int8_t>(gen() & 0xFF);
    // With parm2 equal to parm at the start, a row that a run leaves alone can be recognised by
    // comparing it with the same row of loaded.
    std::memcpy(parm2, parm, sizeof parm);
    std::memcpy(loaded, parm, sizeof parm);
  }
  void TearDown() override { set_clock(nullptr); }

  // What genset writes for seed s from the current capparm, computed in a
  // row the test does not look at.
  static Row generated_with(std::int16_t s) {
    // genset takes its input from seed and capparm and writes one row of parm2, so the seed and
    // row 99 are saved here and put back afterwards. capparm is not set up: it must still hold the
    // model of the run being checked, as it does after doit.
    const std::int16_t saved_seed = seed;
    const Row saved_row = row_of(parm2, 99);
    seed = s;
    genset(99);
    const Row row = row_of(parm2, 99);
    std::memcpy(parm2[99], saved_row.data(), kProgramBytes);
    seed = saved_seed;
    return row;
  }

  // A test that edits parm on purpose must make the same edit in loaded, or this check fails.
  void expect_parm_unchanged() { EXPECT_EQ(std::memcmp(parm, loaded, sizeof parm), 0) << "parm changed"; }

  std::int8_t loaded[kPrograms][kProgramBytes];
};

struct RandllCase {
  std::int16_t argument;
  std::int16_t result;
};

void PrintTo(const RandllCase& c, std::ostream* out) {
  *out << "randll(" << c.argument << ") = " << c.result;
}

class Randll : public ::testing::TestWithParam<RandllCase> {};

// The examples fit 25173 * argument + 13849, cut to 16 bits, read as signed and stripped of its
// sign. For 2 that is 64195, which reads as -1341 and gives 1341. For -28853 the signed value is
// -32768, whose positive counterpart does not fit 16 bits.
TEST_P(Randll, StepsWithWrappingSixteenBitArithmetic) {
  EXPECT_EQ(randll(GetParam().argument), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(Examples, Randll,
                         ::testing::Values(RandllCase{0, 13849},
                                           RandllCase{1, 26514},  // 39022 reads as -26514
                                           RandllCase{2, 1341},   // 64195 reads as -1341
                                           RandllCase{3915, 0}, RandllCase{-1, 11324},
                                           RandllCase{-28853, -32768}));  // the one that stays negative

TEST_F(Generator, WorkedExampleWithSeed1234) {
  for (int y = 0; y < kProgramBytes; ++y) capparm[y] = static_cast<std::int8_t>(0x40 + y % 60);
  // Byte 22 is column 2 of the first effect. Type 9 has divisor 0 there, so the model's byte must
  // come through; 0x77 replaces the pattern's 0x56 to make it stand out.
  capparm[22] = 0x77;
  seed = 1234;
  genset(7);
  EXPECT_EQ(parm2[7][11], 9);
  EXPECT_EQ(parm2[7][12], 28);
  EXPECT_EQ(parm2[7][20], 8);  // row 9 column 0: -13 bounds by 13
  EXPECT_EQ(parm2[7][22], 0x77);
  EXPECT_EQ(parm2[7][36], 91);
  EXPECT_EQ(seed, 1234);
  for (int p = 0; p < kPrograms; ++p)
    if (p != 7) {
      ASSERT_EQ(row_of(parm2, p), row_of(loaded, p)) << "row " << p;
    }
}

TEST_F(Generator, SeedsAdvanceFromTheOneBefore) {
  struct Step {
    std::int16_t from;
    std::int16_t to;
  };
  // The last step shows that a nonzero seed can advance to 0, the value that sends the next target
  // to the clock.
  for (Step s : {Step{1234, 4730}, Step{4730, 14770}, Step{14770, 15334}, Step{2916, 0}}) {
    seed = s.from;
    regen(3);
    EXPECT_EQ(seed, s.to) << "after " << s.from;
    // The seed advances before the row is made: starting from 1234, row 3 is the one that seed
    // 4730 gives, not 1234.
    EXPECT_EQ(row_of(parm2, 3), generated_with(s.to));
  }
  EXPECT_EQ(clock_reads, 0);
}

TEST_F(Generator, ARunSeedsItsFirstTargetFromTheClockAndChainsTheRest) {
  clock_value = clock_drawing(1234);
  model = 2;
  startarg = 0;
  endtarg = 3;
  doit();
  EXPECT_EQ(clock_reads, 1);
  // Calling generated_with after the run works because doit leaves the model in capparm. It also
  // restores the seed, so the check for 0 further down still sees what the run itself left.
  EXPECT_EQ(row_of(parm2, 0), generated_with(1234));
  EXPECT_EQ(row_of(parm2, 1), generated_with(4730));
  EXPECT_EQ(row_of(parm2, 2), generated_with(14770));  // the model's own row too
  EXPECT_EQ(row_of(parm2, 3), generated_with(15334));
  EXPECT_EQ(row_of(parm2, 4), row_of(loaded, 4));
  EXPECT_EQ(seed, 0);
  EXPECT_EQ(saveflag, 1);
  expect_parm_unchanged();

  // The next run in the same second takes its model from parm again, not
  // from the regenerated row, and so writes the same programs.
  Row first[4];
  for (int p = 0; p < 4; ++p) first[p] = row_of(parm2, p);
  doit();
  for (int p = 0; p < 4; ++p) EXPECT_EQ(row_of(parm2, p), first[p]) << "row " << p;
}

TEST_F(Generator, ASeedThatAdvancesToZeroSendsTheNextTargetToTheClock) {
  clock_value = clock_drawing(2916);
  startarg = 10;
  endtarg = 13;
  doit();
  // The seeds run 2916, 0, 2916, 0. Targets 10 and 12 find the seed at 0 and read the clock;
  // targets 11 and 13 advance from 2916 to 0 and are still generated, with seed 0.
  EXPECT_EQ(clock_reads, 2);
  EXPECT_EQ(row_of(parm2, 10), generated_with(2916));
  EXPECT_EQ(row_of(parm2, 11), generated_with(0));
  EXPECT_EQ(row_of(parm2, 12), generated_with(2916));
  EXPECT_EQ(row_of(parm2, 13), generated_with(0));
}

TEST_F(Generator, AClockDrawOfZeroLeavesTheSeedZeroForTheNextTarget) {
  clock_value = clock_drawing(0);
  startarg = 20;
  endtarg = 22;
  doit();
  // Each of the three targets finds the seed at 0 and reads the clock again, and each draw is 0
  // once more.
  EXPECT_EQ(clock_reads, 3);
  for (int p = 20; p <= 22; ++p) EXPECT_EQ(row_of(parm2, p), generated_with(0)) << "row " << p;
}

TEST_F(Generator, OnlyTheLowSixteenBitsOfTheClockCount) {
  clock_value = clock_drawing(1234);
  endtarg = 0;
  doit();
  const Row first = row_of(parm2, 0);
  // Keeps the low 16 bits and swaps the upper ones from 0x5A3C to 0x7B, so the draw, and with it
  // the program, must not change.
  clock_value = (clock_value & 0xFFFF) + 0x7B0000;
  doit();
  EXPECT_EQ(row_of(parm2, 0), first);
}

// The effect ranges, given as groups of rows and their first eight columns.
struct EffectGroup {
  int first_type;
  int last_type;
  std::array<int, 8> divisors;
};
const EffectGroup kEffectGroups[] = {
    {0, 5, {98, 0, 100, -55, 100, 0, 0, 0}},    {6, 8, {71, -55, 0, 0, 0, 0, 0, 0}},
    {9, 10, {-13, 2, 0, 100, -13, 2, 0, 0}},    {11, 14, {100, -39, 0, 0, -55, 0, 0, 0}},
    {15, 16, {100, -39, 0, 0, 100, 0, 0, 0}},   {17, 18, {100, -39, 0, 0, 0, 0, 0, 0}},
    {19, 19, {3, 0, 0, 0, 3, 3, 0, 0}},         {20, 20, {3, 0, 100, 100, 0, 0, 0, 0}},
    {21, 21, {0, 0, 100, 100, 0, 0, 0, 0}},     {22, 22, {0, 10, 0, 0, 0, 0, 0, 0}},
    {23, 24, {100, 0, 0, 0, 0, 0, 0, 0}},       {25, 26, {-13, 2, 0, 100, 98, 0, 100, -105}},
    {27, 27, {-13, 2, 0, 100, 31, -105, 0, 0}}, {28, 28, {-13, 2, 0, 100, -13, 2, 0, 100}},
    {29, 32, {-13, 2, 0, 100, 100, 0, 0, 0}},
};

TEST(GeneratorTables, EffectRangesRepeatForTheSecondEffect) {
  int rows = 0;
  for (const EffectGroup& g : kEffectGroups) {
    for (int t = g.first_type; t <= g.last_type; ++t, ++rows) {
      // The table has 16 columns, eight for each effect, and column c + 8 must equal column c.
      for (int c = 0; c < 16; ++c)
        ASSERT_EQ(effect[t][c], g.divisors[c % 8]) << "type " << t << " column " << c;
    }
  }
  // Guards the list above: the groups have to add up to all 33 types, 0 to 32.
  EXPECT_EQ(rows, 33);
}

TEST(GeneratorTables, ClassCodesFollowTheByteRoles) {
  for (int y = 0; y < kProgramBytes; ++y) {
    // Bytes that none of these conditions pick keep code 0, the class that is copied from the
    // model.
    int expected = is_percent_byte(y) ? 1 : 0;
    if (y == 11 || y == 12) expected = 12;
    if (y >= 20 && y <= 27) expected = 13;
    if (y >= 28 && y <= 35) expected = 14;
    EXPECT_EQ(parmax[y], expected) << "byte " << y;
  }
}

// Bytes 20 to 35 for the effect types in bytes 11 and 12: each within its
// divisor's magnitude, or the model's byte where the divisor is 0.
void expect_effect_parameters(const Row& made, const Row& from, int p) {
  // The limits follow the type in the new program, not the model's. Bytes 20 to 27 go with byte 11
  // and use columns 0 to 7; bytes 28 to 35 go with byte 12 and use columns 8 to 15. With type 25
  // in byte 12, byte 35 has divisor -105 and may be 0 to 104. The type must already be known to
  // lie in the table, since it is used as an index.
  for (int y = 20; y <= 35; ++y) {
    const int type = made[y < 28 ? 11 : 12];
    const int e = effect[type][y - 20];
    if (e == 0) {
      ASSERT_EQ(made[y], from[y]) << "program " << p << " byte " << y << " type " << type;
    } else {
      ASSERT_GE(made[y], 0) << "program " << p << " byte " << y << " type " << type;
      ASSERT_LT(made[y], std::abs(e)) << "program " << p << " byte " << y << " type " << type;
    }
  }
}

TEST_F(Generator, EveryGeneratedByteObeysItsClassForEveryModelEffectType) {
  std::set<int> drawn_types;
  for (int t = 0; t < 33; ++t) {
    // The two positions run through the types in opposite directions, so each of the 33 types
    // serves once as the model's first effect and once as its second.
    parm[5][11] = static_cast<std::int8_t>(t);
    parm[5][12] = static_cast<std::int8_t>(32 - t);
    // Keeps loaded in step with the edit to parm, so that the final unchanged check compares
    // against the edited model row.
    std::memcpy(loaded[5], parm[5], kProgramBytes);
    model = 5;
    bool model_only_kept[2] = {false, false};
    for (int run = 0; run < 3; ++run) {
      // Gives each of the 99 runs its own clock value. The largest is 32015, so no two share the
      // same low 16 bits.
      clock_value = 1000 * t + 7 * run + 1;
      doit();
      const Row from = row_of(parm, 5);
      for (int p = 0; p < kPrograms; ++p) {
        const Row made = row_of(parm2, p);
        for (int y = 0; y < kProgramBytes; ++y) {
          if (is_copied_byte(y)) {
            ASSERT_EQ(made[y], from[y]) << "program " << p << " byte " << y;
          }
          if (is_percent_byte(y)) {
            ASSERT_GE(made[y], 0) << "program " << p << " byte " << y;
            ASSERT_LT(made[y], 100) << "program " << p << " byte " << y;
          }
        }
        for (int i = 0; i < 2; ++i) {
          // Checked before expect_effect_parameters, which indexes the effect table with this
          // type; a failed ASSERT here ends the test first.
          const int type = made[11 + i];
          ASSERT_GE(type, 0);
          ASSERT_LT(type, 33);
          if (is_model_only_type(type)) {
            ASSERT_EQ(type, from[11 + i]) << "program " << p << " byte " << 11 + i;
            model_only_kept[i] = true;
          } else {
            drawn_types.insert(type);
          }
        }
        expect_effect_parameters(made, from, p);
      }
    }
    // Drawing one of the model-only types falls back to the model's byte.
    EXPECT_EQ(model_only_kept[0], is_model_only_type(t)) << "type " << t;
    EXPECT_EQ(model_only_kept[1], is_model_only_type(32 - t)) << "type " << 32 - t;
  }
  EXPECT_EQ(drawn_types.size(), 29u);  // every type but 6, 7, 8 and 27 is drawn
  expect_parm_unchanged();
}

struct Settings {
  std::int16_t model;
  std::int16_t startarg;
  std::int16_t endtarg;
  int first_written;  // rows written; none when first_written > last_written
  int last_written;
};

void PrintTo(const Settings& s, std::ostream* os) {
  *os << "model " << s.model << ", targets " << s.startarg << " to " << s.endtarg;
}

class OutOfBank : public Generator, public ::testing::WithParamInterface<Settings> {};

TEST_P(OutOfBank, ARunTouchesOnlyRowsOfTheBank) {
  const Settings& s = GetParam();
  // Overwrites the whole bank with one value, so a stray write to an unexpected row shows up. 0x5A
  // is below 0x80 and so compares equal after being read back as a signed byte.
  std::memset(parm2, 0x5A, sizeof parm2);
  model = s.model;
  startarg = s.startarg;
  endtarg = s.endtarg;
  clock_value = 12345;
  // A leftover seed from earlier work; the run must end with 0 even when it writes no row.
  seed = 77;
  doit();
  for (int p = 0; p < kPrograms; ++p) {
    const bool written = p >= s.first_written && p <= s.last_written;
    const Row row = row_of(parm2, p);
    if (written) {
      // parm is indexed by the model only for rows expected to be written, and the cases expect
      // none for a model outside the bank.
      EXPECT_EQ(std::memcmp(row.data(), parm[s.model], kNameBytes), 0)
          << "row " << p << " lacks the model's name";
    } else {
      for (int y = 0; y < kProgramBytes; ++y) ASSERT_EQ(row[y], 0x5A) << "row " << p << " byte " << y;
    }
  }
  EXPECT_EQ(saveflag, 1);
  EXPECT_EQ(seed, 0);
  expect_parm_unchanged();
}

// A model outside 0 to 99 writes nothing, while a target range is clipped to the bank: 97 to 150
// writes 97 to 99, and -5 to 2 writes 0 to 2. The range ending at 32767 matters because a 16-bit
// counter could not step past it.
INSTANTIATE_TEST_SUITE_P(Settings, OutOfBank,
                         ::testing::Values(Settings{-1, 0, 99, 1, 0}, Settings{100, 0, 99, 1, 0},
                                           Settings{-32768, 0, 0, 1, 0}, Settings{32767, 5, 6, 1, 0},
                                           Settings{3, -5, 2, 0, 2}, Settings{3, 97, 150, 97, 99},
                                           Settings{3, -32768, 32767, 0, 99}, Settings{3, 100, 200, 1, 0},
                                           Settings{3, -10, -1, 1, 0}, Settings{99, 99, 99, 99, 99}));

TEST_F(Generator, GensetOutsideTheBankWritesNothing) {
  for (std::int16_t q : {-1, 100, -32768, 32767}) {
    seed = 1234;
    genset(q);
  }
  EXPECT_EQ(std::memcmp(parm2, loaded, sizeof parm2), 0);
}

// With no target to generate, the clock is not read and parm2 stays as it was, but the model is
// still copied to capparm, the save flag set and the leftover seed cleared.
TEST_F(Generator, AnEmptyRangeStillEndsTheRun) {
  model = 8;
  startarg = 5;
  endtarg = 4;
  seed = 777;
  doit();
  EXPECT_EQ(saveflag, 1);
  EXPECT_EQ(seed, 0);
  EXPECT_EQ(clock_reads, 0);
  EXPECT_EQ(std::memcmp(parm2, loaded, sizeof parm2), 0);
  EXPECT_EQ(std::memcmp(capparm, parm[8], sizeof capparm), 0);
}

class OutOfTableType : public Generator, public ::testing::WithParamInterface<int> {};

// A model's effect type outside the table reaches the new program when the
// draw falls back to it; the effect's parameters then keep the model's bytes.
TEST_P(OutOfTableType, KeepsTheModelsEffectParameters) {
  const auto type = static_cast<std::int8_t>(GetParam());
  // Gives bytes 20 to 29 the values 116 to 125, above 104, the largest value that any divisor in
  // the effect table allows, so a drawn parameter there could not pass for the model's.
  for (int y = 0; y < kProgramBytes; ++y) capparm[y] = static_cast<std::int8_t>(0x60 + y % 30);
  capparm[11] = type;
  capparm[12] = type;
  int passed_on[2] = {0, 0};
  for (int s = 0; s < 32768; ++s) {
    seed = static_cast<std::int16_t>(s);
    genset(0);
    for (int i = 0; i < 2; ++i) {
      // Types from the table lie in 0 to 32, so finding this one means that the draw fell back to
      // the model's byte.
      if (parm2[0][11 + i] != type) continue;
      ++passed_on[i];
      for (int y = 20 + 8 * i; y < 28 + 8 * i; ++y)
        ASSERT_EQ(parm2[0][y], capparm[y]) << "seed " << s << " byte " << y;
    }
  }
  // Without these counts the test would pass even if no seed ever led to the fallback.
  EXPECT_GT(passed_on[0], 0);
  EXPECT_GT(passed_on[1], 0);
}

INSTANTIATE_TEST_SUITE_P(Types, OutOfTableType, ::testing::Values(33, 40, 127, -1, -128));

}  // namespace
