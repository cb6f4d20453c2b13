// Steered variations: the gene table, the engine, mutation at a strength,
// kept genes, crossing, numbered names, and a full-strength run that is the
// generator's run byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/generator.h"
#include "timbrale/genes.h"
#include "timbrale/run.h"
#include "timbrale/state.h"
#include "timbrale/variation.h"

namespace {

// A bank like a real one: names, valid effect types, tone bytes 0 to 99,
// other bytes anything.
void fill_plausible_bank(Bank& bank) {
  dump_testing::fill_bank(bank, 11);
  for (int p = 0; p < kPrograms; ++p) {
    char name[kNameBytes + 1];
    std::snprintf(name, sizeof name, "Sound %02d  ", p);
    std::memcpy(bank[p], name, kNameBytes);
    bank[p][11] = static_cast<std::int8_t>((p * 7) % 33);
    bank[p][12] = static_cast<std::int8_t>((p * 5 + 1) % 33);
    for (const Gene& gene : genes())
      if (gene.kind == GeneKind::Tone)
        bank[p][gene.first_byte] = static_cast<std::int8_t>((p * 13 + gene.first_byte) % 100);
  }
}

class Variation : public ::testing::Test {
 protected:
  void SetUp() override { fill_plausible_bank(bank); }

  // A generate run on a copy of bank.
  void run(Bank& out, int model, int first, int last, int clock, const Steering& steering) const {
    std::memcpy(out, bank, sizeof(Bank));
    generate_range(out, model, first, last, clock, steering);
  }

  Bank bank;
};

bool gene_equal(ProgramView a, ProgramView b, int g) {
  const GeneBytes positions = gene_bytes(g);
  for (int k = 0; k < positions.count; ++k)
    if (a[positions.byte[k]] != b[positions.byte[k]]) return false;
  return true;
}

GeneSet genes_of(const char* list) {
  const Result<GeneSet> set = parse_genes(list);
  EXPECT_TRUE(set.ok()) << list << ": " << (set ? "" : set.error());
  return set ? *set : GeneSet();
}

// ------------------------------------------------------------ the gene table

TEST(Genes, CoverExactlyTheBytesTheGeneratorDraws) {
  std::vector<int> owner(kProgramBytes, -1);
  for (int g = 0; g < kGenes; ++g) {
    const GeneBytes positions = gene_bytes(g);
    for (int k = 0; k < positions.count; ++k) {
      const int y = positions.byte[k];
      ASSERT_EQ(owner[y], -1) << "byte " << y << " in two genes";
      owner[y] = g;
    }
  }
  std::vector<int> tone_bytes;
  for (int y = 0; y < kProgramBytes; ++y) {
    EXPECT_EQ(owner[y] != -1, parmax[y] != kCopy) << "byte " << y;
    EXPECT_EQ(gene_of_byte(y).value_or(-1), owner[y]) << "byte " << y;
    if (parmax[y] == kPercent) tone_bytes.push_back(y);
    if (parmax[y] == kFirstEffect || y == 11) {
      EXPECT_EQ(owner[y], 0) << "byte " << y;
    }
    if (parmax[y] == kSecondEffect || y == 12) {
      EXPECT_EQ(owner[y], 1) << "byte " << y;
    }
  }
  ASSERT_EQ(tone_bytes.size(), 16u);
  for (int t = 0; t < 16; ++t) {
    const Gene& gene = genes()[2 + t];
    EXPECT_EQ(gene.first_byte, tone_bytes[t]);
    EXPECT_EQ(std::string(gene.name), "tone" + std::to_string(t + 1));
  }
  EXPECT_FALSE(gene_of_byte(-1));
  EXPECT_FALSE(gene_of_byte(kProgramBytes));
}

struct GeneListCase {
  const char* list;
  const char* genes;  // '1' for gene g at position g; nullptr when refused
  const char* fault;  // what is said of the item refused
};

void PrintTo(const GeneListCase& c, std::ostream* out) {
  *out << '"' << c.list << '"';
}

class GeneLists : public ::testing::TestWithParam<GeneListCase> {};

TEST_P(GeneLists, ParseIntoSetsOrSayWhichItemIsRefused) {
  const GeneListCase& c = GetParam();
  const Result<GeneSet> set = parse_genes(c.list);
  if (c.genes == nullptr) {
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.fault().kind, FaultKind::Usage);
    EXPECT_EQ(set.error(), c.fault);
    return;
  }
  ASSERT_TRUE(set.ok()) << set.error();
  std::string bits;
  for (int g = 0; g < kGenes; ++g) bits += (*set)[g] ? '1' : '0';
  EXPECT_EQ(bits, c.genes);
}

INSTANTIATE_TEST_SUITE_P(Lists, GeneLists,
                         ::testing::Values(GeneListCase{"effects", "110000000000000000", ""},
                                           GeneListCase{"tone", "001111111111111111", ""},
                                           GeneListCase{"effect2", "010000000000000000", ""},
                                           GeneListCase{"tone1,tone16,effect1", "101000000000000001", ""},
                                           GeneListCase{"tone,effects,tone3", "111111111111111111", ""},
                                           GeneListCase{"tone17", nullptr, "unknown gene 'tone17'"},
                                           GeneListCase{"tone0", nullptr, "unknown gene 'tone0'"},
                                           GeneListCase{"Tone", nullptr, "unknown gene 'Tone'"},
                                           GeneListCase{"effect", nullptr, "unknown gene 'effect'"},
                                           GeneListCase{"tone1, tone2", nullptr, "unknown gene ' tone2'"},
                                           GeneListCase{"", nullptr, "an empty gene name"},
                                           GeneListCase{"tone,", nullptr, "an empty gene name"},
                                           GeneListCase{",tone", nullptr, "an empty gene name"},
                                           GeneListCase{"tone,,effects", nullptr, "an empty gene name"}));

// ------------------------------------------------------------ the engine

TEST(Engine, IsSplitmix64) {
  // splitmix64's published first outputs from state 0.
  Engine engine(0);
  EXPECT_EQ(engine.next(), 0xE220A8397B1DCDAFu);
  EXPECT_EQ(engine.next(), 0x6E789E6AA1B965F4u);
  EXPECT_EQ(engine.next(), 0x06C45D188009454Fu);
}

TEST(Engine, RangesAreTheRemainderOfTheNextDraw) {
  Engine a = Engine::for_program(4242, 17);
  Engine b(4242ull * 0x100000000ull + 17);
  for (std::uint32_t n : {2u, 7u, 100u, 33u, 0xFFFFFFFFu}) {
    const std::uint64_t x = b.next();
    const std::uint32_t v = a.below(n);
    EXPECT_LT(v, n);
    // Draws below 2^64 mod n (at most n of 2^64) are drawn again: never in these few.
    EXPECT_EQ(v, x % n) << "n " << n;
  }
  // A range of one (or none) is 0 and draws nothing.
  Engine one(5);
  Engine same(5);
  EXPECT_EQ(one.below(1), 0u);
  EXPECT_EQ(one.below(0), 0u);
  EXPECT_EQ(one.next(), same.next());
}

// ------------------------------------------------------------ strength

TEST_F(Variation, FullStrengthIsTheGeneratorsRunForEverySeed) {
  struct Case {
    int model, first, last, clock;
  };
  for (const Case c : {Case{3, 10, 19, 4242}, Case{0, 0, 99, 0}, Case{50, 40, 60, 65535}, Case{99, 0, 99, 1},
                       Case{7, 7, 7, 31337}}) {
    reset_state();
    std::memcpy(parm, bank, sizeof(Bank));
    std::memcpy(parm2, bank, sizeof(Bank));
    model = static_cast<std::int16_t>(c.model);
    startarg = static_cast<std::int16_t>(c.first);
    endtarg = static_cast<std::int16_t>(c.last);
    doit_at(c.clock);
    Bank out;
    run(out, c.model, c.first, c.last, c.clock, Steering{});
    EXPECT_TRUE(dump_testing::bank_equals(out, parm2)) << "seed " << c.clock << " model " << c.model;
  }
}

// FNV-1a over programs first to last.
std::uint64_t hash_of(const Bank& bank, int first, int last) {
  std::uint64_t h = 0xCBF29CE484222325u;
  for (int p = first; p <= last; ++p)
    for (int y = 0; y < kProgramBytes; ++y) {
      h ^= static_cast<std::uint8_t>(bank[p][y]);
      h *= 0x100000001B3u;
    }
  return h;
}

// The programs of one run at strength 8, fixed here so that a change of the
// engine, its seeding, its mapping or the curves shows.
TEST_F(Variation, StrengthEightGivesTheseProgramsEverywhere) {
  Bank out;
  run(out, 3, 10, 19, 4242, Steering{8, {}, false});
  EXPECT_EQ(hash_of(out, 10, 19), 0x2933D2A83882FA4Bu);
  int changed = 0;
  for (int p = 10; p <= 19; ++p)
    for (int g = 0; g < kGenes; ++g) changed += gene_equal(out[p], bank[3], g) ? 0 : 1;
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, 40);
}

TEST_F(Variation, KeptGenesKeepTheModelsBytesAtEveryStrength) {
  for (const char* list : {"effects", "tone", "effect2,tone1,tone16"}) {
    const GeneSet keep = genes_of(list);
    Bank full;
    run(full, 3, 0, 99, 777, Steering{});
    for (int strength : {1, 50, 100}) {
      Bank out;
      run(out, 3, 0, 99, 777, Steering{strength, keep, false});
      for (int p = 0; p < kPrograms; ++p)
        for (int g = 0; g < kGenes; ++g) {
          if (keep[g]) {
            ASSERT_TRUE(gene_equal(out[p], bank[3], g))
                << list << " strength " << strength << " program " << p;
          } else if (strength == 100) {
            // The others are the full run's, as without keep.
            ASSERT_TRUE(gene_equal(out[p], full[p], g)) << list << " program " << p << " gene " << g;
          }
        }
    }
  }
}

// How far a strength moves programs from their model, over 100 programs.
struct Reach {
  double genes_changed;  // per program, of 18
  double tone_step;      // mean step of the tone bytes that changed
};

Reach reach_of(const Bank& bank, int model, int strength, int clock) {
  Bank out;
  std::memcpy(out, bank, sizeof(Bank));
  generate_range(out, model, 0, 99, clock, Steering{strength, {}, false});
  int changed = 0;
  int tone_changed = 0;
  int steps = 0;
  for (int p = 0; p < kPrograms; ++p)
    for (int g = 0; g < kGenes; ++g) {
      if (gene_equal(out[p], bank[model], g)) continue;
      ++changed;
      const Gene& gene = genes()[g];
      if (gene.kind != GeneKind::Tone) continue;
      ++tone_changed;
      steps += std::abs(out[p][gene.first_byte] - bank[model][gene.first_byte]);
    }
  return {changed / 100.0, tone_changed == 0 ? 0.0 : static_cast<double>(steps) / tone_changed};
}

TEST_F(Variation, ChangesGrowWithTheStrengthAndStaySmallUpToTen) {
  for (int model : {3, 42, 88}) {
    for (int clock : {4242, 9}) {
      Reach before{0, 0};
      for (int strength : {1, 3, 5, 8, 10, 25, 50, 75, 100}) {
        const Reach now = reach_of(bank, model, strength, clock);
        const std::string at = "model " + std::to_string(model) + " seed " + std::to_string(clock) +
                               " strength " + std::to_string(strength);
        EXPECT_GE(now.genes_changed, before.genes_changed) << at;
        EXPECT_GE(now.tone_step, before.tone_step) << at;
        if (strength <= 10) {
          EXPECT_LE(now.genes_changed, 2.0) << at;
          EXPECT_LE(now.tone_step, 10.0) << at;
        }
        before = now;
      }
      EXPECT_GT(before.genes_changed, 15.0);
    }
  }
}

// ------------------------------------------------------------ cross

TEST_F(Variation, EveryGeneOfAChildIsOneParentsAndChildrenMixBoth) {
  for (int bias : {50, 10, 90}) {
    Bank out;
    std::memcpy(out, bank, sizeof(Bank));
    cross_range(out, bank[3], bank[60], 10, 49, 4242, Crossing{Crossing::Kind::Genes, bias},
                Steering{0, {}, false});
    int from_n = 0;
    int from_m = 0;
    for (int p = 10; p <= 49; ++p) {
      for (int g = 0; g < kGenes; ++g) {
        const bool m = gene_equal(out[p], bank[3], g);
        const bool n = gene_equal(out[p], bank[60], g);
        ASSERT_TRUE(m || n) << "program " << p << " gene " << g;
        from_m += m ? 1 : 0;
        from_n += n && !m ? 1 : 0;
      }
      for (int y = 0; y < kProgramBytes; ++y)
        if (!gene_of_byte(y)) {
          ASSERT_EQ(out[p][y], bank[3][y]) << "program " << p << " byte " << y;
        }
    }
    // 40 children of 18 genes: about bias % from n.
    EXPECT_GT(from_n, 720 * bias / 200) << "bias " << bias;
    EXPECT_GT(from_m, 720 * (100 - bias) / 200) << "bias " << bias;
  }
}

TEST_F(Variation, CrossBiasEndsAndKeptGenes) {
  const GeneSet keep = genes_of("effect1,tone5");
  Bank out;
  std::memcpy(out, bank, sizeof(Bank));
  cross_range(out, bank[3], bank[60], 0, 99, 55, Crossing{Crossing::Kind::Genes, 100},
              Steering{0, keep, false});
  Bank none;
  std::memcpy(none, bank, sizeof(Bank));
  cross_range(none, bank[3], bank[60], 0, 99, 55, Crossing{Crossing::Kind::Genes, 0}, Steering{0, {}, false});
  for (int p = 0; p < kPrograms; ++p) {
    for (int g = 0; g < kGenes; ++g)
      EXPECT_TRUE(gene_equal(out[p], keep[g] ? bank[3] : bank[60], g)) << "program " << p << " gene " << g;
    EXPECT_EQ(std::memcmp(none[p], bank[3], kProgramBytes), 0) << "program " << p;
  }
}

TEST_F(Variation, AMutatedChildKeepsItsKeptGenesFromTheModel) {
  const GeneSet keep = genes_of("tone");
  Bank out;
  std::memcpy(out, bank, sizeof(Bank));
  cross_range(out, bank[3], bank[60], 0, 99, 55, Crossing{}, Steering{100, keep, false});
  int effects_new = 0;
  for (int p = 0; p < kPrograms; ++p) {
    for (int g = 0; g < kGenes; ++g)
      if (keep[g]) {
        ASSERT_TRUE(gene_equal(out[p], bank[3], g)) << "program " << p << " gene " << g;
      }
    effects_new += gene_equal(out[p], bank[3], 0) || gene_equal(out[p], bank[60], 0) ? 0 : 1;
  }
  EXPECT_GT(effects_new, 50);  // strength 100 draws nearly every effect anew
}

// ------------------------------------------------------------ numbered names

TEST_F(Variation, NumberedNamesAreTheModelsSevenCharactersAndTwoDigits) {
  std::memcpy(bank[3], "Warm Pad 1", kNameBytes);
  std::memcpy(bank[4], "Bell      ", kNameBytes);
  struct Case {
    int model, number;
    const char* name;
  };
  for (const Case c : {Case{3, 0, "Warm Pa 00"}, Case{3, 7, "Warm Pa 07"}, Case{3, 42, "Warm Pa 42"},
                       Case{4, 99, "Bell    99"}}) {
    Bank out;
    run(out, c.model, c.number, c.number, 100, Steering{8, {}, true});
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out[c.number]), kNameBytes), c.name);
    Bank plain;
    run(plain, c.model, c.number, c.number, 100, Steering{8, {}, false});
    EXPECT_EQ(
        std::memcmp(out[c.number] + kNameBytes, plain[c.number] + kNameBytes, kProgramBytes - kNameBytes), 0);
  }
}

}  // namespace

// ------------------------------------------------------------ nudges

namespace {

Program nudge_of(ProgramView base, int strength, const GeneSet& keep, std::uint64_t draw) {
  Engine engine(draw);
  const Program drawn = generated_program(base, static_cast<std::int16_t>(draw % 32000));
  return nudged(base, drawn, strength, keep, engine);
}

}  // namespace

// A tone byte moves by 1 to 3W either way and stays within 0 to 99; at an
// end it moves inward only; a byte outside 0 to 99 comes inside.
TEST_F(Variation, ANudgedToneByteStepsAroundItsValueWithinItsReach) {
  struct ToneCase {
    int value;
    int strength;
    int lowest, highest;  // where the byte may end up when it moves
  };
  const ToneCase cases[] = {
      {50, 100, 0, 99}, {50, 10, 20, 80}, {0, 20, 1, 60}, {99, 20, 39, 98}, {3, 1, 0, 6}, {50, 1, 47, 53},
  };
  const int y = genes()[2].first_byte;  // tone1
  for (const ToneCase& c : cases) {
    Program base{};
    std::memcpy(base.data(), bank[3], kProgramBytes);
    base[y] = static_cast<std::int8_t>(c.value);
    int moved = 0, low = 999, high = -999;
    for (std::uint64_t draw = 0; draw < 4000; ++draw) {
      const int v = nudge_of(base, c.strength, genes_of("effects"), draw)[y];
      if (v == c.value) continue;
      ++moved;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    EXPECT_GT(moved, 0) << c.value << " at " << c.strength;
    EXPECT_EQ(low, c.lowest) << c.value << " at " << c.strength;
    EXPECT_EQ(high, c.highest) << c.value << " at " << c.strength;
  }
  Program outside{};
  outside[y] = 120;
  for (std::uint64_t draw = 0; draw < 100; ++draw) {
    const int v = nudge_of(outside, 100, genes_of("effects"), draw)[y];
    EXPECT_TRUE(v == 120 || (v >= 0 && v <= 99)) << v;
  }
}

// An effect's parameters move within the values its type draws, or the
// effect takes the drawn type and parameters whole; what the type does not
// draw stays.
TEST_F(Variation, ANudgedEffectStaysWithinItsTypesValues) {
  Program base{};
  std::memcpy(base.data(), bank[3], kProgramBytes);
  base[11] = 22;  // draws byte 21 only, 0 to 9
  base[21] = 4;
  int new_types = 0, nudged_parameters = 0;
  for (std::uint64_t draw = 0; draw < 400; ++draw) {
    const Program child = nudge_of(base, 100, genes_of("effect2,tone"), draw);
    if (child[11] != 22 || !std::equal(child.begin() + 20, child.begin() + 28, base.begin() + 20)) {
      const Program drawn = generated_program(base, static_cast<std::int16_t>(draw % 32000));
      if (gene_equal(child, drawn, 0)) {
        ++new_types;
        continue;
      }
    }
    ASSERT_EQ(child[11], 22) << "seed " << draw;
    for (int y = 20; y < 28; ++y)
      if (y != 21) {
        EXPECT_EQ(child[y], base[y]) << "byte " << y << ", seed " << draw;
      }
    EXPECT_GE(child[21], 0);
    EXPECT_LE(child[21], 9);
    nudged_parameters += child[21] != 4;
  }
  EXPECT_GT(new_types, 4);  // three in a hundred
  EXPECT_LT(new_types, 25);
  EXPECT_GT(nudged_parameters, 200);
}

// Up to 20 the strength is the percent chance that a gene changes; above,
// the chance grows by half as much (60 % at 100); an effect's parameters
// step at twice the strength, within their values.
TEST_F(Variation, StrongerNudgesTakeLargerStepsMoreThanTheyChangeMoreGenes) {
  struct ChanceCase {
    int strength;
    int percent;  // of the tone bytes that change
  };
  const ChanceCase chances[] = {{5, 5}, {20, 20}, {60, 40}, {100, 60}};
  for (const ChanceCase& c : chances) {
    int changed = 0, tones = 0;
    for (std::uint64_t draw = 0; draw < 2000; ++draw) {
      const Program child = nudge_of(bank[3], c.strength, genes_of("effects"), draw);
      for (int g = 2; g < kGenes; ++g, ++tones) changed += !gene_equal(child, bank[3], g);
    }
    EXPECT_NEAR(100.0 * changed / tones, c.percent, 1.5) << "at " << c.strength;
  }
  Program base{};
  std::memcpy(base.data(), bank[3], kProgramBytes);
  base[11] = 22;  // draws byte 21 only, 0 to 9: at 2 a step of up to r(4, 10) = 2
  base[21] = 4;
  int low = 99, high = -99;
  for (std::uint64_t draw = 0; draw < 4000; ++draw) {
    const Program child = nudge_of(base, 2, genes_of("effect2,tone"), draw);
    const Program drawn = generated_program(base, static_cast<std::int16_t>(draw % 32000));
    if (gene_equal(child, drawn, 0)) continue;  // the drawn effect whole
    low = std::min<int>(low, child[21]);
    high = std::max<int>(high, child[21]);
  }
  EXPECT_EQ(low, 2);
  EXPECT_EQ(high, 6);
}

// Strength 0 changes nothing; kept genes never change, and keeping one
// leaves every other gene as it would be.
TEST_F(Variation, NudgesKeepWhatIsKeptAndLeaveTheOthersAsTheyWouldBe) {
  for (std::uint64_t draw = 0; draw < 50; ++draw) {
    EXPECT_EQ(nudge_of(bank[5], 0, {}, draw), nudge_of(bank[5], 0, genes_of("tone"), draw));
    Program base{};
    std::memcpy(base.data(), bank[5], kProgramBytes);
    EXPECT_EQ(nudge_of(bank[5], 0, {}, draw), base);
    const Program free = nudge_of(bank[5], 60, {}, draw);
    const Program kept = nudge_of(bank[5], 60, genes_of("effect1,tone5"), draw);
    for (int g = 0; g < kGenes; ++g) {
      const bool is_kept = g == 0 || std::string(genes()[g].name) == "tone5";
      EXPECT_TRUE(gene_equal(kept, is_kept ? base : free, g)) << genes()[g].name << ", seed " << draw;
    }
  }
}

// ------------------------------------------------------------ retypes, merges and blends

namespace {

Program program_from(const Bank& bank, int p) {
  Program program{};
  std::memcpy(program.data(), bank[p], kProgramBytes);
  return program;
}

int tone_byte(int tone) {
  return genes()[1 + tone].first_byte;  // tone1 is gene 2
}

}  // namespace

// A retype gives each free effect the type, every parameter the type draws
// at the middle of its values and the others as they were.
TEST_F(Variation, ARetypeSetsTheFreeEffectsToTheTypeAtItsMiddleSettings) {
  const Program base = program_from(bank, 3);
  // Type 25 draws bytes 20, 21, 23, 24, 26 and 27 (13, 2, 100, 98, 100, 105 values).
  const int middles[kEffectParameters] = {6, 0, base[22], 49, 48, base[25], 49, 52};
  struct RetypeCase {
    const char* keep;
    bool first, second;  // the effects retyped
  };
  const RetypeCase cases[] = {{"effect2", true, false}, {"effect1,tone", false, true}, {"tone", true, true}};
  for (const RetypeCase& c : cases) {
    const Program child = retyped(base, 25, genes_of(c.keep));
    Program expected = base;
    for (int e = 0; e < 2; ++e) {
      if (!(e == 0 ? c.first : c.second)) continue;
      const Gene& gene = genes()[e];
      expected[gene.first_byte] = 25;
      for (int k = 0; k < kEffectParameters; ++k)
        expected[gene.parameters + k] =
            static_cast<std::int8_t>(k == 2 || k == 5 ? base[gene.parameters + k] : middles[k]);
    }
    EXPECT_EQ(child, expected) << "kept " << c.keep;
  }
}

// At low or high settings the parameters a type draws lie by turns at a
// quarter and three quarters of their values, in each effect alike, the
// first of them low or high; the others stay as they were.
TEST_F(Variation, ARetypeAtLowOrHighSettingsSetsTheParametersByTurnsAtTheQuarters) {
  const Program base = program_from(bank, 3);
  // Type 25 draws bytes 20, 21, 23, 24, 26 and 27 (13, 2, 100, 98, 100, 105
  // values): 3, 1, 24, 73, 24, 78 low first; 9, 0, 75, 24, 75, 26 high first.
  struct SettingsCase {
    RetypeSettings settings;
    int values[kEffectParameters];  // -1: base's
  };
  const SettingsCase cases[] = {
      {RetypeSettings::LowFirst, {3, 1, -1, 24, 73, -1, 24, 78}},
      {RetypeSettings::HighFirst, {9, 0, -1, 75, 24, -1, 75, 26}},
  };
  for (const SettingsCase& c : cases) {
    const Program child = retyped(base, 25, genes_of("tone"), c.settings);
    Program expected = base;
    for (int e = 0; e < 2; ++e) {
      const Gene& gene = genes()[e];
      expected[gene.first_byte] = 25;
      for (int k = 0; k < kEffectParameters; ++k)
        if (c.values[k] >= 0) expected[gene.parameters + k] = static_cast<std::int8_t>(c.values[k]);
    }
    EXPECT_EQ(child, expected) << static_cast<int>(c.settings);
  }
  // Each setting lies within its parameter's values.
  for (const SettingsCase& c : cases)
    for (int k = 0; k < kEffectParameters; ++k) {
      const int n = effect_parameter_values(25, genes()[0].parameters + k);
      EXPECT_EQ(c.values[k] >= 0, n > 0) << k;
      EXPECT_LT(c.values[k], n) << k;
    }
}

// A merge keeps m and takes, gene by gene, what n changed from their base
// where m left it: a gene both changed stays m's, a kept one too.
TEST_F(Variation, AMergeJoinsTheMatesChangesFromTheirBase) {
  const Program base = program_from(bank, 3);
  Program m = base, n = base;
  m[tone_byte(1)] = 10;  // both change tone1
  n[tone_byte(1)] = 90;
  n[tone_byte(2)] = 77;  // only n changes tone2, tone3 and effect2
  n[tone_byte(3)] = 33;
  n[genes()[1].parameters] = 1;
  m[genes()[0].parameters + 3] = 2;  // only m changes effect1
  m[0] = 'M';                        // the name is m's
  n[0] = 'N';
  Program joined = m;
  joined[tone_byte(2)] = 77;
  joined[tone_byte(3)] = 33;
  joined[genes()[1].parameters] = 1;
  EXPECT_EQ(merged(m, n, base, {}), joined);
  joined[tone_byte(3)] = m[tone_byte(3)];
  EXPECT_EQ(merged(m, n, base, genes_of("tone3")), joined);
  EXPECT_EQ(merged(m, base, base, {}), m);
}

// cross_range's merge with a third parent joins its changes from the base
// too, the earlier parent's where two changed a gene.
TEST_F(Variation, AMergeWithAThirdJoinsItsChangesTooTheEarliersWhereTwoChanged) {
  const Program base = program_from(bank, 3);
  Program m = base, n = base, third = base;
  m[tone_byte(1)] = 10;  // all three change tone1
  n[tone_byte(1)] = 20;
  third[tone_byte(1)] = 30;
  n[tone_byte(2)] = 21;  // n and the third change tone2
  third[tone_byte(2)] = 31;
  third[tone_byte(3)] = 32;  // only the third changes tone3 and effect2
  third[genes()[1].parameters] = 1;
  Program joined = m;
  joined[tone_byte(2)] = 21;
  joined[tone_byte(3)] = 32;
  joined[genes()[1].parameters] = 1;
  Crossing crossing{Crossing::Kind::Merge};
  crossing.base = base;
  crossing.third = third;
  Bank out;
  std::memcpy(out, bank, sizeof(Bank));
  cross_range(out, m, n, 10, 11, 55, crossing, Steering{0, {}, false});
  EXPECT_EQ(program_from(out, 10), joined);
  EXPECT_EQ(program_from(out, 11), joined);
}

// A blend moves each tone byte halfway toward n's, rounded toward m, and
// each parameter of an effect of the same type in both; an effect of
// another type and a kept gene stay m's.
TEST_F(Variation, ABlendIsHalfwayTowardTheMate) {
  Program m = program_from(bank, 3), n = m;
  const Gene& first = genes()[0];
  const Gene& second = genes()[1];
  m[first.first_byte] = n[first.first_byte] = 25;  // 20: 13 values, 22: not drawn
  m[first.parameters] = 2;
  n[first.parameters] = 9;
  m[first.parameters + 2] = 1;
  n[first.parameters + 2] = 7;
  m[second.first_byte] = 1;
  n[second.first_byte] = 2;
  n[second.parameters] = static_cast<std::int8_t>(m[second.parameters] + 10);
  struct ToneCase {
    int tone, from, to, halfway;
  };
  const ToneCase tones[] = {{1, 10, 21, 15}, {2, 21, 10, 16}, {3, 0, 99, 49}, {4, 40, 40, 40}};
  for (const ToneCase& t : tones) {
    m[tone_byte(t.tone)] = static_cast<std::int8_t>(t.from);
    n[tone_byte(t.tone)] = static_cast<std::int8_t>(t.to);
  }
  Program expected = m;
  for (const ToneCase& t : tones) expected[tone_byte(t.tone)] = static_cast<std::int8_t>(t.halfway);
  expected[first.parameters] = 5;
  EXPECT_EQ(blended(m, n, {}), expected);
  expected[tone_byte(2)] = 21;
  EXPECT_EQ(blended(m, n, genes_of("tone2")), expected);
}

// A nudge run changes every program and repeats from its seed.
TEST_F(Variation, ANudgeRunIsRepeatable) {
  Bank one, two;
  run(one, 3, 10, 19, 4242, Steering{30, {}, false, true});
  run(two, 3, 10, 19, 4242, Steering{30, {}, false, true});
  EXPECT_EQ(std::memcmp(one, two, sizeof one), 0);
  Bank other;
  run(other, 3, 10, 19, 4243, Steering{30, {}, false, true});
  EXPECT_NE(std::memcmp(one, other, sizeof one), 0);
  for (int x = 10; x <= 19; ++x) EXPECT_NE(std::memcmp(one[x], bank[3], kProgramBytes), 0) << "program " << x;
}

// run_draws says of a run what two seeds show: a run that draws makes
// other programs from another seed, and one that draws nothing the same
// program in every place.
TEST_F(Variation, ARunDrawsWhenItsProgramsDependOnTheSeed) {
  struct Case {
    const char* what;
    Steering steering;
    std::optional<Crossing> crossing;  // none: a generate run
    bool draws;
  };
  const Crossing genes_at_half{Crossing::Kind::Genes, kEvenBias};
  const Crossing merge{Crossing::Kind::Merge, kEvenBias, copy_of(bank[3])};
  const Case cases[] = {
      {"generate", Steering{}, std::nullopt, true},
      {"generate --strength 1", Steering{1, {}, false}, std::nullopt, true},
      {"generate --nudge 5 --keep tone", Steering{5, genes_of("tone"), false, true}, std::nullopt, true},
      {"generate --retype 4", Steering{0, {}, false, false, 4}, std::nullopt, false},
      {"generate --retype 4 --nudge 5", Steering{5, {}, false, true, 4}, std::nullopt, true},
      {"generate --keep effects,tone", Steering{kFullStrength, genes_of("effects,tone"), false}, std::nullopt, false},
      {"cross", Steering{0, {}, false}, genes_at_half, true},
      {"cross --bias 0", Steering{0, {}, false}, Crossing{Crossing::Kind::Genes, 0}, false},
      {"cross --bias 100", Steering{0, {}, false}, Crossing{Crossing::Kind::Genes, 100}, false},
      {"cross --bias 100 --strength 3", Steering{3, {}, false}, Crossing{Crossing::Kind::Genes, 100}, true},
      {"cross --merge 3", Steering{0, {}, false}, merge, false},
      {"cross --merge 3 --nudge 5", Steering{5, {}, false, true}, merge, true},
      {"cross --blend", Steering{0, {}, false}, Crossing{Crossing::Kind::Blend}, false},
  };
  for (const Case& c : cases) {
    const Crossing* crossing = c.crossing ? &*c.crossing : nullptr;
    EXPECT_EQ(run_draws(c.steering, crossing), c.draws) << c.what;
    Bank one, other;
    for (auto [out, clock] : {std::pair{&one, 11}, std::pair{&other, 12}}) {
      std::memcpy(*out, bank, sizeof(Bank));
      if (crossing != nullptr)
        cross_range(*out, bank[3], bank[60], 10, 49, clock, *crossing, c.steering);
      else
        generate_range(*out, 3, 10, 49, clock, c.steering);
    }
    EXPECT_EQ(std::memcmp(one, other, sizeof one) != 0, c.draws) << c.what;
    if (c.draws) continue;
    for (int x = 11; x <= 49; ++x) EXPECT_TRUE(same_genes(one[x], one[10])) << c.what << ", program " << x;
  }
}

TEST_F(Variation, SameGenesLooksAtEveryGeneAndNothingElse) {
  Program renamed = copy_of(bank[3]);
  renamed[0] = 'X';
  renamed[10] = static_cast<std::int8_t>(renamed[10] ^ 1);  // a byte the generator copies
  EXPECT_TRUE(same_genes(renamed, bank[3]));
  for (int g = 0; g < kGenes; ++g) {
    const GeneBytes positions = gene_bytes(g);
    Program changed = copy_of(bank[3]);
    const int y = positions.byte[positions.count - 1];
    changed[y] = static_cast<std::int8_t>(changed[y] ^ 1);
    EXPECT_FALSE(same_genes(changed, bank[3])) << "gene " << g;
  }
}

// ------------------------------------------------------------ genes from the bank

// Every gene of a program drawn from sources is one source's, whole; the
// bytes outside the genes are base's; every source is drawn from.
TEST_F(Variation, DrawnFromTakesEachGeneWholeFromASource) {
  std::vector<Program> sources;
  for (int p : {20, 30, 40}) sources.push_back(copy_of(bank[p]));
  const Program base = copy_of(bank[3]);
  std::vector<int> used(sources.size(), 0);
  for (std::uint64_t draw = 0; draw < 50; ++draw) {
    Engine engine(draw);
    const Program drawn = drawn_from(base, sources, engine);
    for (int y = 0; y < kProgramBytes; ++y)
      if (!gene_of_byte(y)) {
        EXPECT_EQ(drawn[y], base[y]) << "byte " << y;
      }
    for (int g = 0; g < kGenes; ++g) {
      bool from_one = false;
      for (std::size_t s = 0; s < sources.size(); ++s)
        if (gene_equal(drawn, sources[s], g)) {
          from_one = true;
          ++used[s];
        }
      EXPECT_TRUE(from_one) << genes()[g].name << ", draw " << draw;
    }
  }
  for (int n : used) EXPECT_GT(n, 0);
}

// A run drawing from programs 0 to 9 at full strength: these bytes on every
// machine and compiler; each gene of its programs is one source's.
TEST_F(Variation, ARunDrawingFromTheBankGivesTheseProgramsEverywhere) {
  std::vector<Program> sources;
  for (int p = 0; p < 10; ++p) sources.push_back(copy_of(bank[p]));
  Steering steering{};
  steering.sources = sources;
  Bank out;
  run(out, 3, 10, 19, 4242, steering);
  EXPECT_EQ(hash_of(out, 10, 19), 0xE6288EC290C28DAFu);
  for (int p = 10; p <= 19; ++p)
    for (int g = 0; g < kGenes; ++g)
      EXPECT_TRUE(std::any_of(sources.begin(), sources.end(),
                              [&](const Program& s) { return gene_equal(out[p], s, g); }))
          << "program " << p << ", " << genes()[g].name;
}

// Nudges drawing from the bank take a source's tone value with the chance a
// new effect from the bank has (one in ten from strength 10 on); others
// only step.
TEST_F(Variation, NudgesFromTheBankTakeItsToneValuesNowAndThen) {
  Program base = copy_of(bank[3]);
  Program drawn = base;
  const int y = genes()[2].first_byte;  // tone1
  base[y] = 50;
  drawn[y] = 5;  // beyond a step at strength 10 (1 to 30 either way)
  for (const bool from_bank : {false, true}) {
    int taken = 0;
    for (std::uint64_t draw = 0; draw < 1000; ++draw) {
      Engine engine(draw);
      taken += nudged(base, drawn, 10, genes_of("effects"), engine, from_bank)[y] == 5;
    }
    if (from_bank) {
      EXPECT_GT(taken, 60);
      EXPECT_LT(taken, 140);
    } else {
      EXPECT_EQ(taken, 0);
    }
  }
}

// ------------------------------------------------------------ morph

// Two programs with effects of types whose ranges differ (A: 0 and 9, B: 9
// and 22), tone bytes that round a half either way, and other bytes of
// their own in each.
struct MorphEnds {
  Program a{};
  Program b{};
  MorphEnds() {
    for (int y = 0; y < kProgramBytes; ++y) {
      a[y] = static_cast<std::int8_t>(y * 3 % 128);
      b[y] = static_cast<std::int8_t>((y * 5 + 1) % 128);
    }
    for (int y = 20; y <= 35; ++y) a[y] = b[y] = 0;
    for (const Gene& gene : genes())
      if (gene.kind == GeneKind::Tone) a[gene.first_byte] = b[gene.first_byte] = 0;
    std::memcpy(a.data(), "Alpha     ", kNameBytes);
    std::memcpy(b.data(), "Beta      ", kNameBytes);
    set(11, 0, 9);  // the first effect's type
    set(12, 9, 22);
    set(20, 90, 12);
    set(21, 0, 1);
    set(23, 50, 90);
    set(25, 70, 0);
    set(28, 12, 60);
    set(29, 1, 30);
    set(36, 10, 20);  // tone1
    set(37, 0, 99);   // tone2
    set(47, -5, 0);   // tone3
    set(114, 99, 0);  // tone16
  }
  void set(int y, int in_a, int in_b) {
    a[y] = static_cast<std::int8_t>(in_a);
    b[y] = static_cast<std::int8_t>(in_b);
  }
};

// The programs morph_range writes into first to last.
std::vector<Program> morph_of(const MorphEnds& ends, int first, int last) {
  Bank bank{};
  std::copy(ends.a.begin(), ends.a.end(), bank[0]);
  std::copy(ends.b.begin(), ends.b.end(), bank[1]);
  morph_range(bank, bank[0], bank[1], first, last);
  std::vector<Program> made;
  for (int p = first; p <= last; ++p) made.push_back(copy_of(bank[p]));
  return made;
}

// A with the bytes given (byte, value) and the name numbered for slot.
Program expected_morph(const MorphEnds& ends, int slot, std::initializer_list<std::pair<int, int>> values) {
  Program out = ends.a;
  give_numbered_name(out, ends.a, slot);
  for (const auto& [y, value] : values) out[y] = static_cast<std::int8_t>(value);
  return out;
}

std::string differences(const Program& got, const Program& expected) {
  std::string text;
  for (int y = 0; y < kProgramBytes; ++y)
    if (got[y] != expected[y])
      text += " byte " + std::to_string(y) + " is " + std::to_string(got[y]) + ", not " + std::to_string(expected[y]);
  return text;
}

// t = (k + 1) / (n + 1): one slot at t = 1/2 (B's types), two at 1/3
// (A's) and 2/3, three at 1/4, 1/2 and 3/4. Each byte is A's + t (B's -
// A's) rounded (halves away from zero: 0.5 to 1, -2.5 to -3), then brought
// into the values its slot's type draws (a byte its type draws none of
// keeps the value, as 28 under type 22 and 25 under type 0); every other
// byte is A's, and the name A's numbered by slot.
TEST(Morph, EachSlotLiesOnTheWayFromAToB) {
  const MorphEnds ends;
  const Program half = expected_morph(ends, 90, {{11, 9}, {12, 22}, {20, 12}, {21, 1}, {23, 70}, {25, 1}, {28, 36},
                                                 {29, 9}, {36, 15}, {37, 50}, {47, -3}, {114, 50}});
  struct Case {
    const char* what;
    int first;
    int last;
    std::vector<Program> expected;
  };
  const Case cases[] = {
      {"one slot, halfway", 90, 90, {half}},
      {"an even count",
       40,
       41,
       {expected_morph(ends, 40, {{11, 0}, {12, 9}, {20, 64}, {21, 0}, {23, 54}, {25, 47}, {28, 12}, {29, 1},
                                  {36, 13}, {37, 33}, {47, -3}, {114, 66}}),
        expected_morph(ends, 41, {{11, 9}, {12, 22}, {20, 12}, {21, 1}, {23, 77}, {25, 1}, {28, 44}, {29, 9},
                                  {36, 17}, {37, 66}, {47, -2}, {114, 33}})}},
  };
  for (const Case& c : cases) {
    const std::vector<Program> made = morph_of(ends, c.first, c.last);
    ASSERT_EQ(made.size(), c.expected.size()) << c.what;
    for (std::size_t k = 0; k < made.size(); ++k)
      EXPECT_EQ(made[k], c.expected[k]) << c.what << ", slot " << k << ":" << differences(made[k], c.expected[k]);
  }
  // An odd count: the middle slot is the one slot's program; the types turn at it.
  const std::vector<Program> three = morph_of(ends, 89, 91);
  EXPECT_EQ(three[1], half) << differences(three[1], half);
  const int tone1[] = {13, 15, 18};  // 12.5, 15, 17.5
  const int tone2[] = {25, 50, 74};  // 24.75, 49.5, 74.25
  const int first_type[] = {0, 9, 9};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(three[k][36], tone1[k]) << k;
    EXPECT_EQ(three[k][37], tone2[k]) << k;
    EXPECT_EQ(three[k][11], first_type[k]) << k;
  }
}
