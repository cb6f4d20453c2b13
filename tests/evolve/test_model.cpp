// The evolving session's model of the wanted sound: sounds and programs,
// their distance, what an exact listener's rankings teach it, kept genes,
// and back's snapshot; the same settings and answers give the same model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/evolve/evolve_fixtures.h"
#include "timbrale/distance.h"

namespace {

using evolve::Model;
using evolve::Sound;
using evolve_testing::program_with;

// Effect 2 of the fixture is type 22, which draws byte 29 only, 0 to 9;
// byte 28 it does not draw.
constexpr int kDrawn22 = 29;
constexpr int kUndrawn22 = 28;

Program fixture() {
  return program_with(20, 3, 22);
}

// The fixture's sound with every tone moved, and three parameters of effect 1.
Sound target() {
  Sound sound = evolve::sound_of(fixture());
  for (std::size_t t = 0; t < sound.tone.size(); ++t)
    sound.tone[t] = static_cast<std::uint8_t>(std::clamp(sound.tone[t] + (t % 2 ? 15 : -12), 0, 99));
  for (std::size_t k : {0u, 2u, 4u}) sound.parameters[0][k] = static_cast<std::int8_t>(sound.parameters[0][k] + 30);
  return sound;
}

evolve::ModelSettings settings_of(std::uint64_t seed, const GeneSet& keep = {}) {
  return {.centres = {evolve::sound_of(fixture())}, .keep = keep, .seed = seed};
}

evolve::Makings makings_of() {
  return {.models = {3}, .centres = {fixture()}};
}

std::vector<Sound> draws_of(const Model& model, int count = 200) {
  Engine engine(99);
  std::vector<Sound> draws;
  for (int i = 0; i < count; ++i) draws.push_back(model.draw(engine));
  return draws;
}

// ------------------------------------------------------------ sounds

// Whether a sound holds byte y of program: a tone, an effect type, or a
// parameter its type draws.
bool held(const Program& program, int y) {
  for (int g = 0; g < kGenes; ++g) {
    const Gene& gene = genes()[static_cast<std::size_t>(g)];
    if (y == gene.first_byte) return true;
    if (gene.kind == GeneKind::Effect && y >= gene.parameters && y < gene.parameters + kEffectParameters)
      return effect_parameter_values(program[gene.first_byte], y) > 0;
  }
  return false;
}

// A program's genes into a sound and back: a parameter outside its type's
// range is kept as the program holds it; one the type does not draw is 0
// in the sound and stays the base's in the program.
TEST(EvolveSound, AProgramsGenesAndBackAsTheyWere) {
  struct SoundCase {
    const char* what;
    int byte, value;  // a change to the fixture
    int parameter;    // effect 2's parameter held in the sound at kDrawn22
  };
  const int drawn = fixture()[kDrawn22];
  const SoundCase cases[] = {
      {"as made", 0, 'T', drawn},
      {"a parameter above its type's range", kDrawn22, 40, 40},
      {"a parameter below it", kDrawn22, -3, -3},
      {"a parameter the type does not draw", kUndrawn22, 77, drawn},
  };
  Program other = program_with(60, 9, 24);
  std::copy_n("Other Base", kNameBytes, other.begin());
  for (const SoundCase& c : cases) {
    Program program = fixture();
    program[static_cast<std::size_t>(c.byte)] = static_cast<std::int8_t>(c.value);
    const Sound sound = evolve::sound_of(program);
    EXPECT_EQ(sound.parameters[1][kDrawn22 - 28], c.parameter) << c.what;
    EXPECT_EQ(sound.parameters[1][kUndrawn22 - 28], 0) << c.what;
    EXPECT_EQ(evolve::program_of(sound, program), program) << c.what;
    EXPECT_EQ(evolve::sound_of(evolve::program_of(sound, other)), sound) << c.what;
    // Onto another base: the bytes the sound holds, every other byte the base's.
    const Program onto = evolve::program_of(sound, other);
    for (int y = 0; y < kProgramBytes; ++y) {
      const std::size_t at = static_cast<std::size_t>(y);
      EXPECT_EQ(onto[at], held(program, y) ? program[at] : other[at]) << c.what << ": byte " << y;
    }
  }
}

// A tone or an effect type outside its values is brought into them.
TEST(EvolveSound, AToneOrTypeOutsideItsValuesIsBroughtIn) {
  struct OutsideCase {
    int gene, value, held;
  };
  const OutsideCase cases[] = {{2, 120, 99}, {2, -5, 0}, {17, 99, 99}, {0, 40, 32}, {1, -2, 0}, {1, 32, 32}};
  for (const OutsideCase& c : cases) {
    Program program = fixture();
    program[genes()[static_cast<std::size_t>(c.gene)].first_byte] = static_cast<std::int8_t>(c.value);
    const Sound sound = evolve::sound_of(program);
    const int held = c.gene < evolve::kEffects ? sound.type[static_cast<std::size_t>(c.gene)]
                                               : sound.tone[static_cast<std::size_t>(c.gene - evolve::kEffects)];
    EXPECT_EQ(held, c.held) << genes()[static_cast<std::size_t>(c.gene)].name << " at " << c.value;
  }
}

// The distance of two sounds is the core's program_distance of their
// programs, gene by gene, parameters outside their ranges too.
TEST(EvolveSound, DistanceIsTheCoresProgramDistance) {
  struct DistanceCase {
    const char* what;
    std::vector<std::pair<int, int>> a, b;  // bytes changed in each, from the fixture
  };
  const DistanceCase cases[] = {
      {"the same", {}, {}},
      {"two tones", {}, {{36, 7}, {114, 90}}},
      {"drawn parameters of both effects", {{20, 50}}, {{22, 3}, {kDrawn22, 8}}},
      {"another type", {}, {{11, 9}}},
      {"both types", {{11, 24}}, {{12, 19}}},
      {"a parameter outside its range", {}, {{kDrawn22, 40}}},
      {"both outside it", {{kDrawn22, 40}}, {{kDrawn22, -3}}},
      {"a parameter the type does not draw, the name, a copied byte", {}, {{kUndrawn22, 77}, {0, 'x'}, {13, 9}}},
  };
  for (const DistanceCase& c : cases) {
    Program a = fixture(), b = fixture();
    for (const auto& [byte, value] : c.a) a[static_cast<std::size_t>(byte)] = static_cast<std::int8_t>(value);
    for (const auto& [byte, value] : c.b) b[static_cast<std::size_t>(byte)] = static_cast<std::int8_t>(value);
    const Sound sa = evolve::sound_of(a), sb = evolve::sound_of(b);
    EXPECT_NEAR(evolve::distance(sa, sb), program_distance(a, b), 1e-9) << c.what;
    EXPECT_NEAR(evolve::distance(sb, sa), program_distance(b, a), 1e-9) << c.what << ", the other way";
    for (int g = 0; g < kGenes; ++g)
      EXPECT_NEAR(evolve::gene_cost(sa, sb, g), gene_distance(a, b, g), 1e-9) << c.what << ": " << genes()[static_cast<std::size_t>(g)].name;
  }
}

// ------------------------------------------------------------ learning

// An exact listener's picks bring the likeliest sound toward the target:
// after eight answers it lies at most 60 % as far as at first (15 to 40 %
// over forty seeds), and the listener is taken at its word.
TEST(EvolveModel, AnExactListenersRankingsBringTheLikeliestNearer) {
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    Model model(settings_of(seed));
    evolve::Makings makings = makings_of();
    Engine engine(seed * 77);
    const double at_first = evolve::distance(model.likeliest(), target());
    const evolve::Noise noise = model.noise();
    evolve_testing::climb(model, makings, target(), 8, engine);
    const double after = evolve::distance(model.likeliest(), target());
    EXPECT_LT(after, 0.6 * at_first) << "seed " << seed << ": from " << at_first;
    EXPECT_EQ(model.rankings(), 8u);
    EXPECT_LT(model.noise().scale, noise.scale) << "seed " << seed;
  }
}

// Kept genes keep the model's values in every draw and in the likeliest,
// though the target wants them moved.
TEST(EvolveModel, KeptGenesNeverMove) {
  const GeneSet keep = *parse_genes("effect1,tone3,tone9");
  Model model(settings_of(5, keep));
  evolve::Makings makings = makings_of();
  Engine engine(5);
  evolve_testing::climb(model, makings, target(), 4, engine);
  const Sound centre = evolve::sound_of(fixture());
  std::vector<Sound> sounds = draws_of(model);
  sounds.push_back(model.likeliest());
  int moved = 0;  // free genes away from the model
  for (const Sound& sound : sounds) {
    EXPECT_EQ(sound.type[0], centre.type[0]);
    EXPECT_EQ(sound.parameters[0], centre.parameters[0]);
    EXPECT_EQ(int{sound.tone[2]}, int{centre.tone[2]}) << "tone3";
    EXPECT_EQ(int{sound.tone[8]}, int{centre.tone[8]}) << "tone9";
    moved += sound.tone[0] != centre.tone[0];
  }
  EXPECT_GT(moved, 0) << "the free genes move";
}

// back's foundation: restored, the model draws as it did at the snapshot,
// forgets the rankings after it, and learns from the same ranking again
// exactly as it did the first time.
TEST(EvolveModel, ASnapshotRestoredDrawsAsBefore) {
  Model model(settings_of(7));
  evolve::Makings makings = makings_of();
  Engine engine(7);
  const std::vector<Program> candidates = evolve_testing::climb(model, makings, target(), 2, engine);
  const Model::Snapshot snapshot = model.snapshot();
  const Sound likeliest = model.likeliest();
  const std::vector<Sound> draws = draws_of(model);
  const double spread = model.spread();

  const evolve::Ranking next = evolve_testing::ranking_toward(target(), candidates);
  model.add(next);
  model.widen(0.5);
  const std::vector<Sound> moved_on = draws_of(model);
  ASSERT_NE(moved_on, draws);

  model.restore(snapshot);
  EXPECT_EQ(model.rankings(), 2u);
  EXPECT_EQ(model.reach(), 1.0);
  EXPECT_EQ(model.likeliest(), likeliest);
  EXPECT_EQ(draws_of(model), draws);
  EXPECT_EQ(model.spread(), spread);
  model.add(next);
  EXPECT_EQ(draws_of(model), moved_on) << "the same ranking learned again";
}

// The same settings and rankings give the same model; another seed
// another one.
TEST(EvolveModel, TheSameSettingsAndRankingsGiveTheSameDraws) {
  struct Run {
    std::vector<Sound> draws;
    Sound likeliest;
    std::vector<Program> candidates;
  };
  auto run = [](std::uint64_t seed) {
    Model model(settings_of(seed));
    evolve::Makings makings = makings_of();
    Engine engine(11);
    Run made;
    made.candidates = evolve_testing::climb(model, makings, target(), 3, engine);
    made.draws = draws_of(model);
    made.likeliest = model.likeliest();
    return made;
  };
  const Run a = run(21), b = run(21), c = run(22);
  EXPECT_EQ(a.draws, b.draws);
  EXPECT_EQ(a.likeliest, b.likeliest);
  EXPECT_EQ(a.candidates, b.candidates);
  EXPECT_NE(a.draws, c.draws);
}

}  // namespace
