// The plan of a generation: generation 1 near the model or the models,
// later the best so far, the likeliest sound, its retypes walking the types
// and the model's draws; every candidate different, and said alike only
// when it is; the words of each origin.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/evolve/evolve_fixtures.h"
#include "timbrale/distance.h"

namespace {

using evolve::Candidate;
using evolve::Model;
using evolve::Origin;
using evolve_testing::program_with;
using K = Origin::Kind;

Program fixture() {
  return program_with(20, 3, 22);
}

GeneSet genes_of(const char* list) {
  return *parse_genes(list);
}

// The genes but one kept.
GeneSet all_but(int gene) {
  GeneSet keep;
  keep.set();
  keep.reset(static_cast<std::size_t>(gene));
  return keep;
}

bool same_sound(const Program& a, const Program& b) {
  return std::equal(a.begin() + kNameBytes, a.end(), b.begin() + kNameBytes);
}

// A model of the fixture that has heard `answers` rankings of an exact
// listener toward a sound of other tones, and a best so far: the fixture
// with another tone16.
struct Fitted {
  Model model;
  evolve::Makings makings;
  Program best;
  explicit Fitted(const GeneSet& keep = {}, int answers = 1, std::uint64_t seed = 3, int strength = 50,
                  int picks = 3)
      : model({.centres = {evolve::sound_of(fixture())}, .keep = keep, .strength = strength, .seed = seed}),
        makings{.models = {3}, .centres = {fixture()}} {
    const evolve::Sound wanted = evolve::sound_of(program_with(35, 3, 22));
    Engine engine(seed);
    evolve_testing::climb(model, makings, wanted, answers, engine, 16, picks);
    best = fixture();
    best[genes()[kGenes - 1].first_byte] = 77;  // tone16, free in every case
    std::copy_n("The Best  ", kNameBytes, best.begin());
  }
  Program likeliest() const {
    return evolve::program_of(model.likeliest(), fixture());
  }
};

// The slots in short: A the best, L the likeliest, R a retype, and a
// draw by its share: 1, 2, 4 or 8; M a model, and a sound near one by its share.
std::string layout(const std::vector<Candidate>& planned) {
  std::string shown;
  for (const Candidate& c : planned) {
    switch (c.origin.kind) {
      case K::Best: shown += "A "; break;
      case K::Likeliest: shown += "L "; break;
      case K::Retype: shown += "R" + std::to_string(c.origin.effect + 1) + " "; break;
      case K::Model: shown += "M" + std::to_string(c.origin.model) + " "; break;
      case K::NearModel: shown += std::to_string(c.origin.model) + "/" + std::to_string(c.origin.share) + " "; break;
      case K::Drawn: shown += std::to_string(c.origin.share) + " "; break;
    }
  }
  return shown;
}

// No two candidates sound alike, none is a model, none is said alike.
void expect_all_differ(const std::vector<Candidate>& planned, const std::vector<Program>& models,
                       const std::string& where) {
  for (std::size_t i = 0; i < planned.size(); ++i) {
    EXPECT_FALSE(planned[i].alike) << where << ": slot " << i;
    for (const Program& model : models) EXPECT_FALSE(same_sound(planned[i].program, model)) << where << ": slot " << i;
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(same_sound(planned[i].program, planned[j].program)) << where << ": slots " << j << " and " << i;
  }
}

// ------------------------------------------------------------ generation 1

// One model: sounds near it, a quarter of the slots with each free gene
// drawn, then 1 in 2, 1 in 4 and 1 in 8, fewer genes moved the larger the
// share. Several: the models themselves first, then sounds near each in turn.
TEST(EvolvePlanFirst, NearTheModelOrTheModelsThemselvesFirst) {
  struct FirstCase {
    std::vector<int> models;
    int count;
    const char* layout;
  };
  const FirstCase cases[] = {
      {{3}, 16, "3/1 3/1 3/1 3/1 3/2 3/2 3/2 3/2 3/4 3/4 3/4 3/4 3/8 3/8 3/8 3/8 "},
      {{3}, 2, "3/1 3/4 "},
      {{3, 5, 7}, 16, "M3 M5 M7 3/1 5/1 7/1 3/1 5/1 7/1 3/2 5/2 7/2 3/4 5/4 7/4 3/8 "},
      {{3, 5, 7}, 2, "M3 M5 "},
  };
  for (const FirstCase& c : cases) {
    std::vector<Program> centres;
    std::vector<evolve::Sound> sounds;
    for (int m : c.models) {
      centres.push_back(program_with(10 + 9 * m, m, 22));
      sounds.push_back(evolve::sound_of(centres.back()));
      sounds.back().centre = static_cast<int>(sounds.size()) - 1;
    }
    Model model({.centres = sounds, .keep = {}, .seed = 1});
    const evolve::Makings makings{.models = c.models, .centres = centres, .model = &model};
    Engine engine(1);
    const std::vector<Candidate> planned = evolve::plan_first(makings, c.count, engine);
    EXPECT_EQ(layout(planned), c.layout);
    const std::size_t held = c.models.size() > 1 ? std::min<std::size_t>(c.models.size(), planned.size()) : 0;
    for (std::size_t slot = 0; slot < held; ++slot) EXPECT_EQ(planned[slot].program, centres[slot]) << "slot " << slot;
    std::vector<Candidate> drawn(planned.begin() + static_cast<long>(held), planned.end());
    expect_all_differ(drawn, centres, c.layout);
  }
  // The share tells how many genes move: each free gene with the chance 1 / share.
  Model model({.centres = {evolve::sound_of(fixture())}, .keep = {}, .seed = 2});
  const evolve::Makings makings{.models = {3}, .centres = {fixture()}, .model = &model};
  Engine engine(2);
  const std::vector<Candidate> planned = evolve::plan_first(makings, 64, engine);
  std::map<int, int> moved;  // genes away from the model, by share
  for (const Candidate& c : planned)
    for (int g = 0; g < kGenes; ++g) moved[c.origin.share] += gene_distance(c.program, fixture(), g) > 0;
  for (int share : {1, 2, 4}) EXPECT_GT(2 * moved[share], 3 * moved[2 * share]) << "share " << share;
  EXPECT_GE(moved[8], 16) << "a gene at least in each";
}

// Two models of the same sound: the second is said alike, being so.
TEST(EvolvePlanFirst, ModelsAlikeAreSaidSo) {
  Program twin = fixture();
  std::copy_n("Twin      ", kNameBytes, twin.begin());
  Model model({.centres = {evolve::sound_of(fixture()), evolve::sound_of(twin)}, .keep = {}, .seed = 1});
  const evolve::Makings makings{.models = {3, 4}, .centres = {fixture(), twin}, .model = &model};
  Engine engine(1);
  const std::vector<Candidate> planned = evolve::plan_first(makings, 8, engine);
  EXPECT_FALSE(planned[0].alike);
  EXPECT_TRUE(planned[1].alike);
  for (std::size_t slot = 2; slot < planned.size(); ++slot) EXPECT_FALSE(planned[slot].alike) << slot;
}

// ------------------------------------------------------------ after an answer

// The best so far as given, the likeliest, then for a listener the model
// takes to hear fine differences (an exact one, after a few answers) two
// retypes of it or, every other generation, of the best (the free effects
// by turns, when a third of the slots after the first two allows), and
// the model's draws mixed with the likeliest in blocks of shares 1, 2, 4
// and 8; before it knows, no retypes and every draw whole.
TEST(EvolvePlanNext, TheBestTheLikeliestItsRetypesThenDraws) {
  struct NextCase {
    int count;
    const char* keep;
    int answers;  // of the exact listener
    const char* layout;
  };
  const NextCase cases[] = {
      {16, "", 8, "A L R1 R2 1 1 1 2 2 2 4 4 4 8 8 8 "},
      {16, "effect1", 8, "A L R2 R2 1 1 1 2 2 2 4 4 4 8 8 8 "},
      {16, "effect2,tone1", 8, "A L R1 R1 1 1 1 2 2 2 4 4 4 8 8 8 "},
      {16, "effects", 8, "A L 1 1 1 1 2 2 2 4 4 4 4 8 8 8 "},
      {8, "", 8, "A L R1 R2 1 2 4 8 "},
      {5, "", 8, "A L R1 1 4 "},
      {4, "", 8, "A L 1 4 "},
      {2, "", 8, "A L "},
      {16, "", 7, "A L R1 R2 1 1 1 2 2 2 4 4 4 8 8 8 "},
      {16, "", 0, "A L 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "},
      {16, "effects", 0, "A L 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "},
  };
  for (const NextCase& c : cases) {
    const GeneSet keep = *c.keep != '\0' ? genes_of(c.keep) : GeneSet{};
    Fitted fitted(keep, c.answers, 5);
    const double noise = fitted.model.noise().scale;
    const std::string where = std::to_string(c.count) + " kept " + c.keep + " after " + std::to_string(c.answers) +
                              " answers, noise " + std::to_string(noise);
    if (c.answers == 0) {
      ASSERT_EQ(noise, 0.1) << where << ": the noise a model starts from";
    } else {
      ASSERT_LE(noise, 0.01) << where << ": an exact listener is taken at its word";
    }
    Engine engine(4);
    const std::vector<Candidate> planned =
        evolve::plan_next(fitted.makings, fitted.best, "86 of generation 2", c.count, engine);
    EXPECT_EQ(layout(planned), c.layout) << where;
    EXPECT_EQ(planned[0].program, fitted.best) << where << ": the best as given, name and all";
    EXPECT_EQ(planned[0].origin.from, "86 of generation 2");
    EXPECT_EQ(planned[1].program, fitted.likeliest()) << where;
    expect_all_differ(planned, {fixture()}, where);
    for (const Candidate& candidate : planned) {
      for (int g = 0; g < kGenes; ++g)
        if (keep[static_cast<std::size_t>(g)]) {
          EXPECT_EQ(gene_distance(candidate.program, fixture(), g), 0.0) << where;
        }
      if (candidate.origin.kind != K::Retype) continue;
      // Every other generation's retypes are of the best so far.
      const bool of_best = c.answers % 2 == 1;
      EXPECT_EQ(candidate.origin.base, of_best ? Origin::Base::Best : Origin::Base::Likeliest) << where;
      const Program& retyping = of_best ? fitted.best : fitted.likeliest();
      const int e = candidate.origin.effect;
      EXPECT_FALSE(is_model_only_type(candidate.origin.type)) << where;
      EXPECT_NE(candidate.origin.type, evolve::sound_of(retyping).type[static_cast<std::size_t>(e)]) << where;
      GeneSet kept = keep;
      kept.set(static_cast<std::size_t>(1 - e));
      EXPECT_EQ(candidate.program, retyped(retyping, candidate.origin.type, kept, candidate.origin.settings))
          << where;
    }
  }
}

// After the best so far was picked first again, every slot after the
// likeliest holds a retype of the best so far, all of one effect, each of
// another type: the free effect whose walk is shortest, until it has
// walked its scans or a retype of it was picked first; only for a
// listener the model takes to hear fine differences, and after an answer
// of one pick. Otherwise the plan is as after any answer.
TEST(EvolvePlanNext, TheBestPickedAgainScansAnEffectsTypes) {
  const int steps = evolve::scan_steps();
  const Origin best{.kind = K::Best, .from = "84 of generation 8"};
  const Origin retype_of_1{.kind = K::Retype, .effect = 0, .type = 9, .base = Origin::Base::Best};
  const Origin drawn{.kind = K::Drawn, .share = 2};
  auto scan = [](int effect, int slots) {
    std::string shown = "A L ";
    for (int i = 0; i < slots; ++i) shown += "R" + std::to_string(effect) + " ";
    return shown;
  };
  const std::string plain = "A L R1 R2 1 1 1 2 2 2 4 4 4 8 8 8 ";
  struct ScanCase {
    int count;
    const char* keep;
    evolve::Walks from;
    std::optional<Origin> picked;
    std::string layout;
    evolve::Walks to;
    int answers = 8;  // of the exact listener: with none, the model takes it to misjudge
    int picks = 1;    // in each answer: with more, the ranking tells of the retypes it does not put first
  };
  const ScanCase cases[] = {
      {16, "", {0, 0}, best, scan(1, 14), {14, 0}},
      {16, "", {14, 3}, best, scan(2, 14), {14, 17}},
      {16, "effect1", {0, 0}, best, scan(2, 14), {0, 14}},
      {16, "", {steps, 0}, best, scan(2, 14), {steps, 14}},
      {16, "", {steps - 5, steps}, best, scan(1, 14), {steps + 9, steps}},
      {16, "", {steps, steps + 2}, best, plain, {steps + 1, steps + 3}},
      {16, "effects", {0, 0}, best, "A L 1 1 1 1 2 2 2 4 4 4 4 8 8 8 ", {0, 0}},
      {4, "", {0, 0}, best, scan(1, 2), {2, 0}},
      // A retype picked first: its effect's type is found, its scans over.
      {16, "", {5, 5}, retype_of_1, plain, {steps + 1, 6}},
      {16, "", {0, 0}, drawn, plain, {1, 1}},
      {16, "", {0, 0}, std::nullopt, plain, {1, 1}},
      {16, "", {0, 0}, best, "A L 1 1 1 1 1 1 1 1 1 1 1 1 1 1 ", {0, 0}, 0},
      {16, "", {0, 0}, best, plain, {1, 1}, 8, 3},
  };
  for (const ScanCase& c : cases) {
    const GeneSet keep = *c.keep != '\0' ? genes_of(c.keep) : GeneSet{};
    Fitted fitted(keep, c.answers, 5, 50, c.picks);
    fitted.makings.walks = c.from;
    fitted.makings.picked = c.picked;
    const std::string where = std::to_string(c.count) + " kept '" + c.keep + "', " +
                              std::to_string(c.answers) + " answers, walks from " +
                              std::to_string(c.from[0]) + "," + std::to_string(c.from[1]) + " after " +
                              (c.picked ? evolve::origin_text(*c.picked) : "a pick from outside");
    Engine engine(4);
    const std::vector<Candidate> planned =
        evolve::plan_next(fitted.makings, fitted.best, "84 of generation 8", c.count, engine);
    EXPECT_EQ(layout(planned), c.layout) << where;
    EXPECT_EQ(fitted.makings.walks, c.to) << where;
    expect_all_differ(planned, {fixture()}, where);
    if (c.layout.find("R1 R2") != std::string::npos || c.answers == 0) continue;
    std::vector<int> types;
    for (const Candidate& candidate : planned) {
      if (candidate.origin.kind != K::Retype) continue;
      EXPECT_EQ(candidate.origin.base, Origin::Base::Best) << where;
      GeneSet kept = keep;
      kept.set(static_cast<std::size_t>(1 - candidate.origin.effect));
      EXPECT_EQ(candidate.program,
                retyped(fitted.best, candidate.origin.type, kept, candidate.origin.settings))
          << where;
      types.push_back(candidate.origin.type);
    }
    std::sort(types.begin(), types.end());
    EXPECT_EQ(std::adjacent_find(types.begin(), types.end()), types.end()) << where << ": a type twice";
  }
}

// Each effect's retypes walk the types the generator draws but the
// likeliest's own, at middle settings, then again low first, then high
// first; the walks go on from where the makings say and say where they got.
TEST(EvolvePlanNext, RetypesWalkTheTypesAtMiddleThenLowThenHighSettings) {
  struct WalkCase {
    const char* keep;
    evolve::Walks from;
    int effect;  // the one walked
  };
  const WalkCase cases[] = {{"effect2", {0, 0}, 0}, {"effect1", {0, 0}, 1}, {"", {5, 40}, 0}, {"", {5, 40}, 1}};
  const RetypeSettings passes[] = {RetypeSettings::Middle, RetypeSettings::LowFirst, RetypeSettings::HighFirst};
  for (const WalkCase& c : cases) {
    Fitted fitted(*c.keep != '\0' ? genes_of(c.keep) : GeneSet{}, 8);
    fitted.makings.walks = c.from;
    const int own = fitted.model.likeliest().type[static_cast<std::size_t>(c.effect)];
    std::vector<int> types;
    for (int t = 0; t < kEffectTypes; ++t)
      if (!is_model_only_type(t) && t != own) types.push_back(t);
    const std::size_t steps = 3 * types.size() + 2;
    std::vector<Origin> walked;
    Engine engine(5);
    for (std::size_t plans = 0; walked.size() < steps && plans < steps; ++plans) {
      for (const Candidate& candidate :
           evolve::plan_next(fitted.makings, fitted.best, "90 of generation 1", 16, engine))
        if (candidate.origin.kind == K::Retype && candidate.origin.effect == c.effect)
          walked.push_back(candidate.origin);
    }
    ASSERT_GE(walked.size(), steps) << c.keep << ": the walk stopped";
    const std::size_t start = static_cast<std::size_t>(c.from[static_cast<std::size_t>(c.effect)]);
    for (std::size_t at = 0; at < steps; ++at) {
      const std::size_t step = start + at;
      EXPECT_EQ(walked[at].type, types[step % types.size()]) << c.keep << ": step " << step;
      EXPECT_EQ(walked[at].settings, passes[step / types.size() % 3]) << c.keep << ": step " << step;
    }
    EXPECT_EQ(static_cast<std::size_t>(fitted.makings.walks[static_cast<std::size_t>(c.effect)]), start + walked.size())
        << c.keep;
  }
}

// With all genes kept but one tone the candidates still all differ, as
// long as its values allow; beyond them a candidate is said alike, and is.
TEST(EvolvePlan, FewFreeGenesDifferOrAreSaidAlikeHonestly) {
  const GeneSet keep = all_but(5);  // tone4 free
  struct FewCase {
    int count;
    bool first;  // generation 1, else after an answer
    int strength;  // at 1 the prior hardly reaches past the model's value
  };
  const FewCase cases[] = {{16, true, 50},  {16, false, 50},  {50, true, 50}, {50, false, 50},
                           {99, false, 50}, {101, true, 50},  {101, false, 50}, {16, true, 1},
                           {16, false, 1},  {99, false, 1}};
  for (const FewCase& c : cases) {
    Fitted fitted(keep, 1, 3, c.strength);
    fitted.best = fixture();
    fitted.best[genes()[5].first_byte] = 77;
    Engine engine(6);
    const std::vector<Candidate> planned =
        c.first ? evolve::plan_first(fitted.makings, c.count, engine)
                : evolve::plan_next(fitted.makings, fitted.best, "90 of generation 1", c.count, engine);
    const std::string where = std::to_string(c.count) + (c.first ? " in generation 1" : " after an answer") +
                              " at strength " + std::to_string(c.strength);
    int alike = 0;
    for (std::size_t i = 0; i < planned.size(); ++i) {
      bool equal = same_sound(planned[i].program, fixture());
      for (std::size_t j = 0; j < i; ++j) equal = equal || same_sound(planned[i].program, planned[j].program);
      EXPECT_EQ(planned[i].alike, equal) << where << ": slot " << i;
      for (int g = 0; g < kGenes; ++g)
        if (g != 5) {
          EXPECT_EQ(gene_distance(planned[i].program, fixture(), g), 0.0) << where << ": slot " << i;
        }
      alike += planned[i].alike;
    }
    // tone4's 100 values, the model's one among them
    EXPECT_EQ(alike > 0, c.count > 99) << where << ": " << alike << " alike";
  }
}

// ------------------------------------------------------------ words

TEST(EvolvePlan, TheWordsOfEachOrigin) {
  struct WordsCase {
    Origin origin;
    const char* says;
  };
  const WordsCase cases[] = {
      {{.kind = K::Model, .model = 3}, "model 3 itself"},
      {{.kind = K::NearModel, .share = 1, .model = 3}, "near model 3, all genes drawn"},
      {{.kind = K::NearModel, .share = 4, .model = 12}, "near model 12, 1 gene in 4 drawn"},
      {{.kind = K::Best, .from = "86 of generation 2"}, "the best so far (86 of generation 2)"},
      {{.kind = K::Best, .from = "the likeliest of generation 1"}, "the best so far (the likeliest of generation 1)"},
      {{.kind = K::Likeliest}, "the likeliest sound"},
      {{.kind = K::Drawn, .share = 1}, "a likely sound"},
      {{.kind = K::Drawn, .share = 8}, "the likeliest with 1 gene in 8 drawn"},
      {{.kind = K::Retype, .effect = 0, .type = 7}, "the likeliest, effect 1 as type 7"},
      {{.kind = K::Retype, .effect = 1, .type = 0, .settings = RetypeSettings::LowFirst},
       "the likeliest, effect 2 as type 0, low first"},
      {{.kind = K::Retype, .effect = 1, .type = 32, .settings = RetypeSettings::HighFirst},
       "the likeliest, effect 2 as type 32, high first"},
      {{.kind = K::Retype, .effect = 0, .type = 3, .base = Origin::Base::Best},
       "the best so far, effect 1 as type 3"},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(evolve::origin_text(c.origin), c.says);
}

// A scan's retypes are said together, their types in runs.
TEST(EvolvePlan, TheWordsOfAScan) {
  struct ScanWordsCase {
    std::vector<int> types;
    Origin::Base base;
    int effect;
    RetypeSettings settings;
    const char* says;
  };
  const ScanWordsCase cases[] = {
      {{3}, Origin::Base::Best, 0, RetypeSettings::Middle, "the best so far, effect 1 as type 3"},
      {{24, 25, 26, 28, 29, 30, 31, 32, 0, 1, 2, 3, 4, 5},
       Origin::Base::Best,
       0,
       RetypeSettings::Middle,
       "the best so far, effect 1 as types 0-5, 24-26 and 28-32"},
      {{9, 10, 12, 5, 4},
       Origin::Base::Best,
       1,
       RetypeSettings::LowFirst,
       "the best so far, effect 2 as types 4-5, 9-10 and 12, low first"},
      {{1, 5, 9},
       Origin::Base::Likeliest,
       1,
       RetypeSettings::HighFirst,
       "the likeliest, effect 2 as types 1, 5 and 9, high first"},
  };
  for (const ScanWordsCase& c : cases) {
    std::vector<Origin> retypes;
    for (int type : c.types)
      retypes.push_back(
          {.kind = K::Retype, .effect = c.effect, .type = type, .settings = c.settings, .base = c.base});
    EXPECT_EQ(evolve::retypes_text(retypes), c.says);
  }
}

}  // namespace
