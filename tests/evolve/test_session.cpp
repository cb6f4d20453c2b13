// The evolving session's engine without a port: the banks a script of
// commands makes, what each command changes, replay from the record, and
// the actions a face is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "evolve/session.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/generator.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"

namespace {

using evolve::Action;
using evolve::Actions;
using evolve::Session;
using evolve::Settings;
using Kind = evolve::Action::Kind;

// A bank with names, effect types the generator knows and 7-bit values.
const Bank& in_bank() {
  static Bank bank;
  static const bool made = [] {
    dump_testing::fill_bank(bank, 7);
    for (int p = 0; p < kPrograms; ++p) {
      for (int b = 0; b < kProgramBytes; ++b) bank[p][b] = static_cast<std::int8_t>(bank[p][b] & 0x3F);
      char name[kNameBytes + 1];
      std::snprintf(name, sizeof name, "Prog %02d   ", p);
      std::memcpy(bank[p], name, kNameBytes);
      bank[p][11] = static_cast<std::int8_t>((p * 7) % 33);
      bank[p][12] = static_cast<std::int8_t>((p * 5 + 1) % 33);
    }
    return true;
  }();
  (void)made;
  return bank;
}

evolve::Image in_image() {
  return dump_testing::image_of(in_bank());
}

Settings settings(int model = 3, int first = 84, int last = 99) {
  Settings s;
  s.model = model;
  s.first = first;
  s.last = last;
  s.seed = 4242;
  s.script = true;
  s.in = "in.syx";
  s.out = "out.syx";
  return s;
}

// A program without its name: what it sounds like.
std::vector<std::int8_t> sound(const Program& program) {
  return std::vector<std::int8_t>(program.begin() + kNameBytes, program.end());
}

std::string name_of(const Program& program) {
  return std::string(program.begin(), program.begin() + kNameBytes);
}

std::vector<Program> candidates(const Session& session, const Settings& s) {
  std::vector<Program> programs;
  for (int p = s.first; p <= s.last; ++p) programs.push_back(copy_of(session.bank()[p]));
  return programs;
}

bool has(const Actions& actions, Kind kind) {
  return std::any_of(actions.begin(), actions.end(), [&](const Action& a) { return a.kind == kind; });
}

std::string texts(const Actions& actions, Kind kind) {
  std::string all;
  for (const Action& a : actions)
    if (a.kind == kind) all += a.text + "\n";
  return all;
}

const Action* find(const Actions& actions, Kind kind) {
  for (const Action& a : actions)
    if (a.kind == kind) return &a;
  return nullptr;
}

// The bytes of the genes in keep.
std::vector<std::int8_t> gene_values(const Program& program, const GeneSet& keep) {
  std::vector<std::int8_t> values;
  for (int g = 0; g < kGenes; ++g) {
    if (!keep[g]) continue;
    const GeneBytes bytes = gene_bytes(g);
    for (int k = 0; k < bytes.count; ++k) values.push_back(program[bytes.byte[k]]);
  }
  return values;
}

// What every bank of a session holds: the candidates in first to last, all
// different from each other and from the model, their kept genes the
// model's; every other program IN's, but those kept.
void expect_sound_bank(const Session& session, const Settings& s, const std::vector<int>& kept_at,
                       const std::string& where) {
  const Bank& bank = session.bank();
  const Program model = copy_of(in_bank()[s.model]);
  for (int p = 0; p < kPrograms; ++p) {
    const bool candidate = p >= s.first && p <= s.last;
    const bool kept = std::find(kept_at.begin(), kept_at.end(), p) != kept_at.end();
    if (!candidate && !kept) {
      EXPECT_EQ(copy_of(bank[p]), copy_of(in_bank()[p])) << where << ": program " << p;
    }
  }
  const std::vector<Program> programs = candidates(session, s);
  for (std::size_t i = 0; i < programs.size(); ++i) {
    EXPECT_NE(sound(programs[i]), sound(model)) << where << ": candidate " << s.first + static_cast<int>(i)
                                  << " is the model";
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_NE(sound(programs[i]), sound(programs[j])) << where << ": candidates " << s.first + static_cast<int>(j)
                                          << " and " << s.first + static_cast<int>(i) << " are the same";
    EXPECT_EQ(gene_values(programs[i], s.keep), gene_values(model, s.keep))
        << where << ": a kept gene changed in " << s.first + static_cast<int>(i);
  }
}

// ------------------------------------------------------------ scripts

struct ScriptCase {
  const char* what;
  int model, first, last, strength;
  const char* keep;  // gene list, or ""
  std::vector<std::string> lines;
  std::vector<int> kept_at;  // programs keep puts candidates into
};

TEST(EvolveScripts, EveryBankHoldsDifferentCandidatesAndInElsewhere) {
  const ScriptCase cases[] = {
      {"sixteen, picks of one to three",
       3,
       84,
       99,
       8,
       "",
       {"pick 86", "pick 84 90", "again", "pick 85 86 87", "back", "strength 30", "again"},
       {}},
      {"at the bottom of the bank, kept effects",
       50,
       0,
       7,
       8,
       "effects",
       {"pick 3", "pick 0 5 6", "keep 4 20", "again", "back"},
       {20}},
      {"strength 1: few genes move", 10, 20, 35, 1, "", {"pick 25", "pick 20 21", "again"}, {}},
      {"strength 100, tone kept", 0, 60, 75, 100, "tone", {"pick 61 62", "keep 70 1", "pick 60"}, {1}},
      {"two candidates", 5, 40, 41, 8, "", {"pick 41 40", "again"}, {}},
  };
  for (const ScriptCase& c : cases) {
    Settings s = settings(c.model, c.first, c.last);
    s.strength = c.strength;
    if (*c.keep != '\0') s.keep = *parse_genes(c.keep);
    ASSERT_EQ(evolve::check(s), "") << c.what;
    Session session(s, in_image(), in_bank());
    session.start();
    expect_sound_bank(session, s, {}, std::string(c.what) + ", generation 1");
    std::vector<int> kept;
    for (const std::string& line : c.lines) {
      const Actions actions = session.command(line);
      ASSERT_FALSE(has(actions, Kind::End)) << c.what << ": " << line << "\n" << texts(actions, Kind::Warn);
      if (line.starts_with("keep")) kept.push_back(std::stoi(line.substr(line.rfind(' '))));
      expect_sound_bank(session, s, kept, std::string(c.what) + ", after " + line);
    }
  }
}

// ------------------------------------------------------------ each command

// The strength of each rung of the ladder at W: 0.71, 1.41, 2.83 and 5.66 W,
// at least 1 and at most 100.
int rung(int w, int percent) {
  return std::clamp((w * percent + 50) / 100, 1, 100);
}

// The generation's line after each pick: slot A the first pick unchanged;
// with two picks their merge (when both vary generation 2's A), their blend,
// the crosses, a nudge of the second; then the ladder of nudges of the first.
TEST(EvolvePick, BestFirstUnchangedThenMergeBlendCrossesThenTheLadder) {
  Settings s = settings();
  s.strength = 40;
  // 90 is generation 1's slot 6, a nudge at 0.5 W = 20: W becomes
  // sqrt(40 * 20) = 28, halfway on the ladder's scale.
  const int w = 28;
  const std::string a = std::to_string(rung(w, 71)), b = std::to_string(rung(w, 141)),
                    c = std::to_string(rung(w, 283)), d = std::to_string(rung(w, 566));
  struct PickCase {
    std::vector<const char*> lines;
    std::string bred;  // the last generation's line after "from generation N's "
  };
  const PickCase cases[] = {
      {{"pick 90"},
       "90: 84 90 unchanged; 85-88 90 at " + a + "; 89-92 90 at " + b + "; 93-96 90 at " + c +
           "; 97-99 90 at " + d},
      {{"pick 90 85"},
       "90, 85: 84 90 unchanged; 85 90+85 halfway; 86-90 90x85 at " + a + "; 91 85 at " + std::to_string(w) +
           "; 92-93 90 at " + a + "; 94-95 90 at " + b + "; 96-97 90 at " + c + "; 98-99 90 at " + d},
      {{"pick 90 85 97"},
       "90, 85, 97: 84 90 unchanged; 85 90+85 halfway; 86 90x85 at " + a + "; 87 90x97 at " + a +
           "; 88 90x85 at " + a + "; 89 90x97 at " + a + "; 90 90x85 at " + a + "; 91 85 at " +
           std::to_string(w) + "; 92-93 90 at " + a + "; 94-95 90 at " + b + "; 96-97 90 at " + c +
           "; 98-99 90 at " + d},
  };
  for (const PickCase& pc : cases) {
    Session session(s, in_image(), in_bank());
    session.start();
    const Program best = copy_of(session.bank()[90]);
    Actions actions;
    for (const char* line : pc.lines) actions = session.command(line);
    EXPECT_EQ(sound(copy_of(session.bank()[s.first])), sound(best))
        << pc.lines.back() << ": slot A holds P1 unchanged";
    EXPECT_EQ(name_of(copy_of(session.bank()[s.first])), "Prog 03 84")
        << pc.lines.back() << ": named for its slot";
    EXPECT_EQ(texts(actions, Kind::Say), "generation 2 from generation 1's " + pc.bred + "\n")
        << pc.lines.back();
  }
}

// Two picks of a generation after the first, neither its slot A, both vary
// A: their changes from it are joined in the slot after A (cross --merge),
// and a third pick's too when it varies A as well (--third). A pick of A
// itself, or of a program outside the candidates, joins none.
TEST(EvolvePick, PicksThatVaryAAreMergedOverIt) {
  Settings s = settings();
  s.strength = 40;
  struct MergeCase {
    const char* line;
    std::vector<int> merged;  // the picks whose changes join, in order; none: no merge
  };
  const MergeCase cases[] = {{"pick 93 95", {93, 95}},
                             {"pick 95 93 97", {95, 93, 97}},
                             {"pick 95 93 84", {95, 93}},
                             {"pick 95 93 3", {95, 93}},
                             {"pick 93 84 95", {}},
                             {"pick 84 93", {}},
                             {"pick 93 3", {}}};
  for (const MergeCase& mc : cases) {
    Session session(s, in_image(), in_bank());
    session.start();
    session.command("pick 90 85");
    const Program a = copy_of(session.bank()[84]);
    std::vector<Program> picks;
    for (int p : mc.merged) picks.push_back(copy_of(session.bank()[p]));
    session.command(mc.line);
    const evolve::Origin& slot = session.origins()[1];
    EXPECT_EQ(slot.kind == evolve::Origin::Kind::Merge, !mc.merged.empty()) << mc.line;
    if (mc.merged.empty()) continue;
    std::string parents;
    Program expected = picks[0];
    for (std::size_t i = 0; i < picks.size(); ++i) {
      parents += (i ? "+" : "") + std::to_string(mc.merged[i]);
      if (i > 0) expected = merged(expected, picks[i], a, s.keep);
    }
    EXPECT_EQ(slot.parents, parents) << mc.line;
    EXPECT_EQ(slot.base, "84");
    EXPECT_EQ(slot.third, picks.size() == 3) << mc.line;
    EXPECT_EQ(sound(copy_of(session.bank()[85])), sound(expected)) << mc.line;
  }
}

// Once W is at most 10 the steps are fine: after A, the merge and the
// blend come two crosses (no nudge of the second pick), the retypes, and a
// ladder of nudges of the merge at 0.5, 1, 2 and 4 W.
TEST(EvolvePick, FineStepsNudgeTheMergeUpALowerLadder) {
  Settings s = settings();
  s.strength = 8;
  Session session(s, in_image(), in_bank());
  session.start();
  session.command("pick 96 97");
  session.command("pick 92 93 95");
  const std::vector<evolve::Origin>& origins = session.origins();
  std::vector<evolve::Origin::Kind> kinds;
  for (const evolve::Origin& o : origins)
    if (kinds.empty() || kinds.back() != o.kind) kinds.push_back(o.kind);
  using K = evolve::Origin::Kind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Unchanged, K::Merge, K::Blend, K::Cross, K::Retype, K::NudgedMerge}));
  EXPECT_EQ(std::count_if(origins.begin(), origins.end(), [](const evolve::Origin& o) { return o.kind == K::Cross; }),
            2);
  // The top rung is 4 W; the others are a half, a quarter and an eighth of it.
  const int w = origins.back().strength / 4;
  std::set<int> rungs;
  for (const evolve::Origin& o : origins)
    if (o.kind == K::NudgedMerge) {
      rungs.insert(o.strength);
      EXPECT_EQ(o.parents, "92+93+95");
      EXPECT_EQ(o.base, "84");
      EXPECT_TRUE(o.third);
    }
  EXPECT_EQ(rungs, (std::set<int>{rung(w, 50), rung(w, 100), rung(w, 200), rung(w, 400)}));
}

// The next generation's W follows the first pick: halfway (the square root
// of the product) from W to its nudge's strength, or W shrunk to 60 % when
// it is the parent unchanged; a cross, a program outside the candidates or
// a second pick leave it; `strength` resets it and `back` gives the
// generation's own back.
TEST(EvolvePick, TheStrengthFollowsTheFirstPick) {
  Settings s = settings();
  s.strength = 40;
  struct StrengthCase {
    std::vector<std::string> lines;
    int bred_at;  // W of the generation shown after the lines
  };
  // Generation 1's rungs at 40 are 10, 20, 40 and 60: 90 is slot 6, at 20.
  const int w = 28;  // sqrt(40 * 20)
  const StrengthCase cases[] = {
      {{"pick 90"}, w},
      {{"pick 85"}, 20},                       // slot 1, at 10: sqrt(400)
      {{"pick 90", "pick 84"}, w * 60 / 100},  // slot A, unchanged
      {{"pick 90", "pick 99"}, 53},            // the ladder's top, at 100: sqrt(28 * 100)
      {{"pick 90 85", "pick 86 90"}, w},       // slot 2 is a cross
      {{"pick 3"}, 40},                        // the model, not a candidate
      {{"pick 90", "strength 30", "pick 84"}, 18},
      {{"pick 90", "pick 99", "back", "pick 84"}, w * 60 / 100},
  };
  for (const StrengthCase& sc : cases) {
    Session session(s, in_image(), in_bank());
    session.start();
    std::string what;
    for (const std::string& line : sc.lines) {
      session.command(line);
      what += line + "; ";
    }
    // The ladder's top rung, the last slot, tells the generation's W.
    const std::vector<evolve::Origin>& origins = session.origins();
    EXPECT_EQ(origins.back().strength, rung(sc.bred_at, 566)) << what;
  }
}

TEST(EvolveGenerationOne, NudgesOfTheModelUpTheLadder) {
  Settings s = settings();
  s.strength = 60;
  Session session(s, in_image(), in_bank());
  session.start();
  const std::vector<evolve::Origin>& origins = session.origins();
  const int strengths[] = {rung(60, 25), rung(60, 50), rung(60, 100), rung(60, 150)};
  for (std::size_t i = 0; i < origins.size(); ++i) {
    EXPECT_EQ(origins[i].kind, evolve::Origin::Kind::Mutation);
    EXPECT_EQ(origins[i].parents, "3");
    EXPECT_EQ(origins[i].strength, strengths[i / 4]) << "slot " << i;
  }
}

// --models: generation 1 holds the models themselves, then nudges of each
// in turn; picking one of them keeps W, since none is a best unchanged.
TEST(EvolveModels, GenerationOneHoldsTheModelsThenNudgesOfEachInTurn) {
  Settings s = settings();
  s.models = {3, 5, 7};
  s.script = false;
  Session session(s, in_image(), in_bank());
  const Actions started = session.start();
  EXPECT_NE(texts(started, Kind::Say).find("generation 1 from the models 3, 5 and 7: 84 3 unchanged; 85 5 unchanged"),
            std::string::npos)
      << texts(started, Kind::Say);
  const std::vector<evolve::Origin>& origins = session.origins();
  const std::vector<Program> programs = candidates(session, s);
  for (std::size_t slot = 0; slot < origins.size(); ++slot) {
    const int parent = s.models[slot % 3];
    EXPECT_EQ(origins[slot].parents, std::to_string(parent)) << "slot " << slot;
    EXPECT_EQ(origins[slot].kind, slot < 3 ? evolve::Origin::Kind::Unchanged : evolve::Origin::Kind::Mutation);
    if (slot < 3) {
      EXPECT_EQ(sound(programs[slot]), sound(copy_of(in_bank()[parent])));
    }
    for (std::size_t earlier = 0; earlier < slot; ++earlier)
      EXPECT_NE(sound(programs[slot]), sound(programs[earlier])) << slot << " and " << earlier;
  }
  session.command("pick 85");
  EXPECT_EQ(session.origins().back().strength, rung(evolve::kDefaultStrength, 566)) << "W as it was";
  EXPECT_EQ(session.command("keep 90 5").front().text, "5 is the model: keep it elsewhere");

  Settings few = settings(3, 98, 99);
  few.models = {3, 5, 7};
  few.offline = true;
  Session two(few, in_image(), in_bank());
  EXPECT_EQ(texts(two.start(), Kind::Warn),
            "--models names 3 programs: generation 1 holds the first 2, up to program 5.\n");
  EXPECT_EQ(two.origins().size(), 2u);

  Settings among = settings();
  among.models = {3, 90};
  EXPECT_EQ(evolve::check(among), "--models: program 90 lies among the candidates 84 to 99");
}

// drop, then pick alone: the next generation from every candidate left,
// each in turn; the dropped are not played, nor picked.
TEST(EvolveDrop, PickAloneBreedsFromTheCandidatesLeft) {
  Settings s = settings();
  s.script = false;
  Session session(s, in_image(), in_bank());
  session.start();
  EXPECT_EQ(texts(session.command("drop 85 99"), Kind::Say), "dropped 85 and 99: 'pick' alone breeds from the 14 left\n");
  EXPECT_EQ(texts(session.command("drop 86"), Kind::Say), "dropped 85, 99 and 86: 'pick' alone breeds from the 13 left\n");
  int played = 0;
  for (const Action& a : session.command("play all")) {
    if (a.kind != Kind::Play) continue;
    ++played;
    EXPECT_TRUE(a.program != 85 && a.program != 86 && a.program != 99) << a.program;
  }
  EXPECT_EQ(played, 13);
  EXPECT_NE(texts(session.command("list"), Kind::Say).find("85 Prog 03 85  3 at 13 (seed "), std::string::npos);
  EXPECT_EQ(session.command("pick 86").front().text, "86 was dropped from generation 1");

  const Actions bred = session.command("pick");
  EXPECT_NE(texts(bred, Kind::Say).find("generation 2 from generation 1 without 85, 86 and 99: 84 84 at "),
            std::string::npos)
      << texts(bred, Kind::Say);
  std::set<std::string> parents;
  for (const evolve::Origin& origin : session.origins()) {
    EXPECT_EQ(origin.kind, evolve::Origin::Kind::Mutation);
    parents.insert(origin.parents);
  }
  EXPECT_EQ(parents.size(), 13u);
  EXPECT_FALSE(parents.contains("85") || parents.contains("86") || parents.contains("99"));
  EXPECT_EQ(session.command("pick").front().text,
            "usage: pick P1 [P2 [P3]] ('pick' alone breeds from the candidates left after 'drop')");
}

// Each candidate is the program that generate and cross make with --nudge
// and the draw's seed (`list` gives the seed, and the commands repeat it),
// or with --blend.
// Every candidate but A is the one program of a run of generate or cross
// from its parents, with the strength, seed, type and settings its origin
// gives: among large steps and among fine ones, from two picks and from three.
TEST(EvolveBreeding, CandidatesAreTheCoresOneProgramRuns) {
  using K = evolve::Origin::Kind;
  struct BreedCase {
    int strength;
    const char* keep;
    std::vector<const char*> lines;  // the last one breeds the generation checked
    std::vector<int> picks;          // its picks
    std::set<K> kinds;               // of its candidates after A
  };
  const BreedCase cases[] = {
      {60, "effect2", {"pick 88 92"}, {88, 92}, {K::Mutation, K::Cross, K::Blend}},
      {8, "", {"pick 96 97", "pick 92 93 95"}, {92, 93, 95}, {K::Merge, K::Blend, K::Cross, K::Retype, K::NudgedMerge}},
      {8, "effect1", {"pick 96 97", "pick 92 93"}, {92, 93}, {K::Merge, K::Blend, K::Cross, K::Retype, K::NudgedMerge}},
  };
  for (const BreedCase& c : cases) {
    Settings s = settings();
    s.strength = c.strength;
    if (*c.keep != '\0') s.keep = *parse_genes(c.keep);
    Session session(s, in_image(), in_bank());
    session.start();
    for (std::size_t l = 0; l + 1 < c.lines.size(); ++l) session.command(c.lines[l]);
    std::vector<Program> picks;
    for (int p : c.picks) picks.push_back(copy_of(session.bank()[p]));
    const Program a = copy_of(session.bank()[s.first]);
    session.command(c.lines.back());
    std::set<K> seen;
    for (std::size_t i = 1; i < session.origins().size(); ++i) {
      const evolve::Origin& o = session.origins()[i];
      seen.insert(o.kind);
      const int x = s.first + static_cast<int>(i);
      const Steering nudge{o.strength, s.keep, true, true};  // --nudge, --names numbered
      Crossing merge{Crossing::Kind::Merge, kEvenBias, a};
      if (o.third) merge.third = picks[2];
      Bank run{};
      if (o.kind == K::Cross) {
        cross_range(run, picks[0], picks[static_cast<std::size_t>(o.mate)], x, x, o.seed, Crossing{}, nudge);
      } else if (o.kind == K::Blend) {
        cross_range(run, picks[0], picks[1], x, x, 0, Crossing{Crossing::Kind::Blend}, Steering{0, s.keep, true});
      } else if (o.kind == K::Merge) {
        cross_range(run, picks[0], picks[1], x, x, 0, merge, Steering{0, s.keep, true});
      } else if (o.kind == K::NudgedMerge) {
        cross_range(run, picks[0], picks[1], x, x, o.seed, merge, nudge);
      } else if (o.kind == K::Retype) {
        Steering retype{0, s.keep, true};
        retype.keep.set(static_cast<std::size_t>(1 - o.effect));
        retype.retype = o.type;
        retype.retype_settings = o.settings;
        std::copy(picks[0].begin(), picks[0].end(), run[x]);
        generate_range(run, x, x, x, 0, retype);
      } else {
        const Program& parent = picks[static_cast<std::size_t>(o.parent)];
        std::copy(parent.begin(), parent.end(), run[x]);
        generate_range(run, x, x, x, o.seed, nudge);
      }
      EXPECT_EQ(copy_of(session.bank()[x]), copy_of(run[x])) << "candidate " << x << " from " << o.parents;
    }
    EXPECT_EQ(seen, c.kinds) << c.lines.back();
  }
}

// While W is at most 25, four slots after the crosses hold retypes of the
// first pick: each free effect in turn with a type the generator draws
// other than its own, at its middle settings; each generation goes on to
// types not yet tried. Not at a larger W, nor when drawing from the bank.
TEST(EvolvePick, RetypesWhileTheStepsAreSmall) {
  struct RetypeCase {
    int strength;
    const char* keep;
    bool drawing;
    std::vector<int> effects;  // of the retypes, in their slots
  };
  const RetypeCase cases[] = {
      {10, "", false, {0, 1, 0, 1}}, {10, "effect1", false, {1, 1, 1, 1}},
      {10, "effects", false, {}},    {10, "", true, {}},
      {40, "", false, {}},
  };
  for (const RetypeCase& c : cases) {
    Settings s = settings();
    s.strength = c.strength;
    if (*c.keep != '\0') s.keep = *parse_genes(c.keep);
    const std::vector<Program> sources{copy_of(in_bank()[10]), copy_of(in_bank()[11])};
    if (c.drawing) s.sources = sources;
    Session session(s, in_image(), in_bank());
    session.start();
    const Program p1 = copy_of(session.bank()[90]);
    std::set<std::pair<int, int>> tried;
    for (const char* line : {"pick 90", "again"}) {
      session.command(line);
      std::vector<int> effects;
      for (std::size_t i = 0; i < session.origins().size(); ++i) {
        const evolve::Origin& o = session.origins()[i];
        if (o.kind != evolve::Origin::Kind::Retype) continue;
        effects.push_back(o.effect);
        EXPECT_EQ(o.parents, "90");
        EXPECT_FALSE(is_model_only_type(o.type)) << o.type;
        EXPECT_NE(o.type, p1[genes()[o.effect].first_byte]);
        EXPECT_TRUE(tried.insert({o.effect, o.type}).second) << "effect " << o.effect << " type " << o.type;
        GeneSet keep = s.keep;
        keep.set(static_cast<std::size_t>(1 - o.effect));
        EXPECT_EQ(sound(copy_of(session.bank()[s.first + static_cast<int>(i)])),
                  sound(retyped(p1, o.type, keep)));
      }
      EXPECT_EQ(effects, c.effects) << "at " << c.strength << ", kept " << c.keep << ", " << line;
    }
  }
}

// Each effect walks the types the generator draws but its own, then walks
// them again with its parameters low first, then high first: a type whose
// right settings lie far from the middle is heard as nearer there.
TEST(EvolvePick, RetypesWalkTheTypesAgainAtOtherSettings) {
  Settings s = settings();
  s.strength = 10;
  s.keep = *parse_genes("effect2");
  Session session(s, in_image(), in_bank());
  session.start();
  session.command("pick 90");
  const Program p1 = copy_of(session.bank()[84]);
  const int own = p1[genes()[0].first_byte];
  std::vector<std::pair<int, RetypeSettings>> walked;
  for (int g = 0; g < 22; ++g) {
    for (std::size_t i = 0; i < session.origins().size(); ++i) {
      const evolve::Origin& o = session.origins()[i];
      if (o.kind != evolve::Origin::Kind::Retype) continue;
      walked.push_back({o.type, o.settings});
      GeneSet keep = s.keep;
      keep.set(1);
      EXPECT_EQ(sound(copy_of(session.bank()[s.first + static_cast<int>(i)])),
                sound(retyped(p1, o.type, keep, o.settings)));
    }
    session.command("again");
  }
  std::vector<int> types;
  for (int t = 0; t < kEffectTypes; ++t)
    if (!is_model_only_type(t) && t != own) types.push_back(t);
  ASSERT_GE(walked.size(), 3 * types.size());
  const RetypeSettings passes[] = {RetypeSettings::Middle, RetypeSettings::LowFirst, RetypeSettings::HighFirst};
  for (std::size_t at = 0; at < 3 * types.size(); ++at)
    EXPECT_EQ(walked[at], std::make_pair(types[at % types.size()], passes[at / types.size()])) << "retype " << at;
}

// A retype picked first settles its effect: while the first pick keeps that
// type, the retypes leave it and all go to the other effect; back before
// the pick, they walk both again.
TEST(EvolvePick, ARetypePickedFirstSettlesItsEffect) {
  Settings s = settings();
  s.strength = 10;
  Session session(s, in_image(), in_bank());
  session.start();
  session.command("pick 90");
  auto retyped_effects = [&session] {
    std::vector<int> effects;
    for (const evolve::Origin& o : session.origins())
      if (o.kind == evolve::Origin::Kind::Retype) effects.push_back(o.effect);
    return effects;
  };
  ASSERT_EQ(retyped_effects(), (std::vector<int>{0, 1, 0, 1}));
  int slot = 0;
  while (session.origins()[static_cast<std::size_t>(slot)].kind != evolve::Origin::Kind::Retype ||
         session.origins()[static_cast<std::size_t>(slot)].effect != 0)
    ++slot;
  session.command("pick " + std::to_string(s.first + slot));
  EXPECT_EQ(retyped_effects(), (std::vector<int>{1, 1, 1, 1})) << "effect1 settled";
  session.command("again");
  EXPECT_EQ(retyped_effects(), (std::vector<int>{1, 1, 1, 1})) << "again: still settled";
  session.command("back");
  session.command("back");
  EXPECT_EQ(retyped_effects(), (std::vector<int>{0, 1, 0, 1})) << "back to before the pick";
}

// A few free genes at a low strength still give candidates that all differ:
// the strength of a candidate drawn in vain steps up, and its origin says
// so. Where the free genes cannot, the generation's line is followed by a
// notice naming the programs.
TEST(EvolveBreeding, FewFreeGenesStillGiveCandidatesThatDiffer) {
  struct FreeCase {
    const char* free;  // the one gene not kept
    int strength;
    int first, last;
    const char* pick;  // after generation 1, whose candidates all differ
    bool all_differ;   // in generation 2
  };
  const FreeCase cases[] = {
      {"tone2", 1, 84, 99, "pick 85", true},
      {"effect1", 1, 84, 99, "pick 85", true},
      {"tone1", 8, 84, 99, "pick 85", true},
      // the model's tone1 is 0 and three picks hold three more of its 100
      // values: 96 left for the 98 programs besides slot A
      {"tone1", 100, 1, 99, "pick 1 2 3", false},
  };
  auto all_differ = [](const Session& session, const Settings& s, const Program& model) {
    std::set<std::vector<std::int8_t>> distinct;
    for (int p = s.first; p <= s.last; ++p) distinct.insert(sound(copy_of(session.bank()[p])));
    return distinct.size() == static_cast<std::size_t>(s.last - s.first + 1) &&
           !distinct.contains(sound(model));
  };
  for (const FreeCase& c : cases) {
    Settings s = settings(0, c.first, c.last);
    s.strength = c.strength;
    for (int g = 0; g < kGenes; ++g) s.keep.set(static_cast<std::size_t>(g), genes()[g].name != std::string(c.free));
    Bank bank;
    std::memcpy(bank, in_bank(), sizeof bank);
    bank[0][36] = 0;  // tone1
    Session session(s, dump_testing::image_of(bank), bank);
    const Actions first = session.start();
    EXPECT_TRUE(all_differ(session, s, copy_of(bank[0]))) << c.free << " at " << c.strength;
    EXPECT_FALSE(has(first, Kind::Warn) && texts(first, Kind::Warn).find("Not all") != std::string::npos)
        << c.free;
    const Actions next = session.command(c.pick);
    EXPECT_EQ(all_differ(session, s, copy_of(bank[0])), c.all_differ)
        << c.free << " at " << c.strength << ", generation 2";
    EXPECT_EQ(texts(next, Kind::Warn).find("Not all candidates differ") != std::string::npos, !c.all_differ)
        << c.free << " at " << c.strength << ": " << texts(next, Kind::Warn);
  }
}

TEST(EvolveAgain, SameParentsNewDrawsFirstSlotKept) {
  const Settings s = settings();
  Session session(s, in_image(), in_bank());
  session.start();
  session.command("pick 87 95");
  const std::vector<Program> before = candidates(session, s);
  const std::vector<evolve::Origin> origins = session.origins();
  session.command("again");
  const std::vector<Program> after = candidates(session, s);
  EXPECT_EQ(session.generation(), 3);
  EXPECT_EQ(after[0], before[0]);
  for (std::size_t i = 1; i < after.size(); ++i) {
    // A merge or blend, which nothing draws, is the same program again; a
    // retype goes on to the next type of its effect's walk; draws differ.
    const evolve::Origin& again = session.origins()[i];
    if (origins[i].kind == evolve::Origin::Kind::Retype) {
      EXPECT_EQ(again.kind, evolve::Origin::Kind::Retype) << "slot " << i;
      EXPECT_NE(again.type, origins[i].type) << "slot " << i;
    } else if (origins[i].seed < 0) {
      EXPECT_EQ(after[i], before[i]) << "slot " << i;
    } else {
      EXPECT_NE(after[i], before[i]) << "slot " << i;
    }
    EXPECT_EQ(again.parents, origins[i].parents);
    EXPECT_EQ(again.strength, origins[i].strength);
  }
  expect_sound_bank(session, s, {}, "again");
}

TEST(EvolveBack, TheGenerationBeforeExactlyAsItWasSentAgain) {
  const Settings s = settings();
  Session session(s, in_image(), in_bank());
  const Action* sent = nullptr;
  const Actions first = session.start();
  sent = find(first, Kind::Send);
  ASSERT_NE(sent, nullptr);
  const evolve::Image one = sent->image;
  session.command("pick 90");
  const evolve::Image two = session.image();
  session.command("pick 85 86");
  Actions actions = session.command("back");
  sent = find(actions, Kind::Send);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->image, two);
  EXPECT_EQ(session.generation(), 2);
  actions = session.command("back");
  sent = find(actions, Kind::Send);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->image, one);
  EXPECT_EQ(session.generation(), 1);
  // Nothing before the first: refused, and a script ends there.
  actions = session.command("back");
  EXPECT_FALSE(has(actions, Kind::Send));
  ASSERT_NE(find(actions, Kind::End), nullptr);
  EXPECT_EQ(find(actions, Kind::End)->status, 2);
  EXPECT_EQ(session.image(), one);
}

// A long session keeps a bounded history: back goes kBackDepth generations
// back, then says why it goes no further.
TEST(EvolveBack, GoesBackAStatedDepthAndSaysSoBeyond) {
  Settings s = settings();
  s.script = false;
  Session session(s, in_image(), in_bank());
  session.start();
  const int last = static_cast<int>(evolve::kBackDepth) + 20;
  for (int generation = 2; generation <= last; ++generation) session.command("again");
  for (std::size_t step = 0; step < evolve::kBackDepth; ++step)
    ASSERT_TRUE(has(session.command("back"), Kind::Send)) << step;
  EXPECT_EQ(session.generation(), last - static_cast<int>(evolve::kBackDepth));
  const Actions beyond = session.command("back");
  EXPECT_FALSE(has(beyond, Kind::Send));
  ASSERT_NE(find(beyond, Kind::Error), nullptr);
  EXPECT_NE(find(beyond, Kind::Error)->text.find("is the oldest kept: 'back' goes 100 generations back at most"),
            std::string::npos)
      << find(beyond, Kind::Error)->text;
  EXPECT_EQ(session.generation(), last - static_cast<int>(evolve::kBackDepth));
}

// A kept program sounds as the candidate, named as typed or as the model.
TEST(EvolveKeep, CopiesOneCandidateWhereLaterGenerationsLeaveIt) {
  const Settings s = settings();
  struct Named {
    const char* line;
    const char* name;  // program 12's ten bytes
  };
  const Named named[] = {
      {"keep 90 12", "Prog 03   "},
      {"keep 90 12 Warm", "Warm      "},
      {"keep 90 12 Warm Pad 2", "Warm Pad 2"},
  };
  for (const Named& n : named) {
    Session session(s, in_image(), in_bank());
    session.start();
    const Bank& bank = session.bank();
    Bank before;
    std::memcpy(before, bank, sizeof before);
    const Actions actions = session.command(n.line);
    EXPECT_NE(texts(actions, Kind::Say).find("12 Prog 12"), std::string::npos) << texts(actions, Kind::Say);
    std::string shown = n.name;
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_NE(texts(actions, Kind::Say).find("as program 12 '" + shown + "'"), std::string::npos)
        << n.line << ": " << texts(actions, Kind::Say);
    EXPECT_EQ(name_of(copy_of(bank[12])), n.name) << n.line;
    EXPECT_EQ(sound(copy_of(bank[12])), sound(copy_of(before[90]))) << n.line;
    for (int p = 0; p < kPrograms; ++p)
      if (p != 12) {
        EXPECT_EQ(copy_of(bank[p]), copy_of(before[p])) << n.line << ": program " << p;
      }
    for (const char* line : {"pick 91", "again", "pick 84 85", "back", "back"}) {
      session.command(line);
      EXPECT_EQ(sound(copy_of(session.bank()[12])), sound(copy_of(before[90]))) << n.line << ", after " << line;
      EXPECT_EQ(name_of(copy_of(session.bank()[12])), n.name) << n.line << ", after " << line;
    }
  }
  struct Refused {
    const char* line;
    const char* says;
  };
  const Refused refused[] = {
      {"keep 90 84", "is a candidate's program"},
      {"keep 90 3", "is the model"},
      {"keep 10 12", "is not a candidate"},
      {"keep 90 100", "not a number from 0 to 99"},
      {"keep 90", "usage: keep N AT [NAME]"},
      {"keep 90 12 Warm Pad 23", "11 characters, and the instrument's display shows 10"},
      {"keep 90 12 Caf\xc3\xa9", "character 4 is not printable ASCII"},
  };
  for (const Refused& r : refused) {
    Session fresh(s, in_image(), in_bank());
    fresh.start();
    const evolve::Image image = fresh.image();
    const Actions got = fresh.command(r.line);
    EXPECT_NE(texts(got, Kind::Error).find(r.says), std::string::npos)
        << r.line << ": " << texts(got, Kind::Error);
    EXPECT_EQ(fresh.image(), image) << r.line;
  }
}

// ------------------------------------------------------------ replay

TEST(EvolveReplay, TheRecordReplaysTheSameBanks) {
  Settings s = settings();
  s.script = false;  // typed at a prompt, with a mistake on the way
  const std::vector<std::string> typed = {
      "pick 86",    "",      "# a comment", "pick 84 89 90", "list", "plya 3",
      "keep 85 10", "again", "strength 20", "again",         "back", "drop 87 90", "pick", "save",
      "keep 86 11", "quit",  "pick 99",     "save x.syx",    "quit"};
  Session original(s, in_image(), in_bank());
  std::vector<evolve::Image> banks;
  std::vector<std::string> record;
  auto follow = [&](const Actions& actions) {
    for (const Action& a : actions)
      if (a.kind == Kind::Record) record.push_back(a.text);
  };
  original.start();
  banks.push_back(original.image());
  for (const std::string& line : typed) {
    const Actions actions = original.command(line);
    follow(actions);
    if (find(actions, Kind::Write) != nullptr) follow(original.written(evolve::Written::Done));
    if (banks.back() != original.image()) banks.push_back(original.image());
  }
  EXPECT_EQ(std::count(record.begin(), record.end(), "plya 3"), 0) << "a refused line is not recorded";
  EXPECT_NE(std::find(record.begin(), record.end(), "# save x.syx"), record.end());
  EXPECT_EQ(std::count(record.begin(), record.end(), "quit"), 1) << "a quit that only asked is not recorded";

  s.script = true;
  Session replay(s, in_image(), in_bank());
  replay.start();
  std::vector<evolve::Image> replayed{replay.image()};
  for (const std::string& line : record) {
    const Actions actions = replay.command(line);
    ASSERT_FALSE(has(actions, Kind::Error) && has(actions, Kind::End) &&
                 find(actions, Kind::End)->status != 0)
        << line << ": " << texts(actions, Kind::Error);
    if (find(actions, Kind::Write) != nullptr) replay.written(evolve::Written::Done);
    if (replayed.back() != replay.image()) replayed.push_back(replay.image());
  }
  EXPECT_EQ(replayed, banks);
}

TEST(EvolveSeeds, TheSeedDecidesEveryDraw) {
  Settings s = settings();
  Session a(s, in_image(), in_bank());
  Session b(s, in_image(), in_bank());
  s.seed = 4243;
  Session c(s, in_image(), in_bank());
  for (Session* session : {&a, &b, &c}) {
    session->start();
    session->command("pick 90 91");
  }
  EXPECT_EQ(a.image(), b.image());
  EXPECT_NE(a.image(), c.image());
}

// ------------------------------------------------------------ what the face is told

struct LineCase {
  const char* line;
  bool script;
  Kind first;        // the first action
  const char* text;  // in its text
  int end_status;    // -1: the session goes on
};

TEST(EvolveLines, BadLinesEndAScriptAndAreToldAtAPrompt) {
  // A long word is repeated cut short: its first 40 bytes and "...".
  const std::string long_word = "fly" + std::string(5000, 'y');
  const std::string long_shown = "unknown command 'fly" + std::string(37, 'y') + "...' ('help'";
  const LineCase cases[] = {
      {long_word.c_str(), true, Kind::Error, long_shown.c_str(), 2},
      {"fly 3", true, Kind::Error, "line 1: unknown command 'fly'", 2},
      {"fly 3", false, Kind::Error, "unknown command 'fly'", -1},
      {"pick", true, Kind::Error, "usage: pick P1 [P2 [P3]]", 2},
      {"pick 1 2 3 4", true, Kind::Error, "usage: pick", 2},
      {"pick 86 86", true, Kind::Error, "picked twice", 2},
      {"pick 86x", true, Kind::Error, "'86x': not a number from 0 to 99", 2},
      {"drop", true, Kind::Error, "usage: drop N...", 2},
      {"drop 50", true, Kind::Error, "50 is not a candidate: they are programs 84 to 99", 2},
      {"drop 85 85", true, Kind::Error, "85 is dropped already", 2},
      {"drop 84 85 86 87 88 89 90 91 92 93 94 95 96 97 98 99", true, Kind::Error, "that drops every candidate", 2},
      {"strength 0", true, Kind::Error, "not a number from 1 to 100", 2},
      {"strength 101", false, Kind::Error, "not a number from 1 to 100", -1},
      {"play 100", true, Kind::Error, "not a number from 0 to 99", 2},
      {"show -1", true, Kind::Error, "not a number", 2},
      {"list extra", true, Kind::Error, "usage: list", 2},
      {"save -", true, Kind::Error, "save writes a file", 2},
      {"save a b", true, Kind::Error, "usage: save [FILE]", 2},
      {"\x1b[2J", true, Kind::Error, "unknown command '?[2J'", 2},
      {"86", true, Kind::Record, "86", -1},
      {"  play   86  ", true, Kind::Record, "play 86", -1},
      {"strength 5", true, Kind::Record, "strength 5", -1},
  };
  for (const LineCase& c : cases) {
    Settings s = settings();
    s.script = c.script;
    Session session(s, in_image(), in_bank());
    session.start();
    const evolve::Image image = session.image();
    const Actions actions = session.command(c.line);
    ASSERT_FALSE(actions.empty()) << c.line;
    EXPECT_EQ(actions.front().kind, c.first) << c.line;
    EXPECT_NE(actions.front().text.find(c.text), std::string::npos) << c.line << ": " << actions.front().text;
    const Action* ended = find(actions, Kind::End);
    EXPECT_EQ(ended ? ended->status : -1, c.end_status) << c.line;
    if (c.first == Kind::Error) {
      EXPECT_FALSE(has(actions, Kind::Send)) << c.line;
      EXPECT_EQ(session.image(), image) << c.line;
    }
  }
}

// Each command a row of two columns: its usage on the left, what it does
// from one column on, two blanks after the longest usage; the face breaks
// the text to its width under that column.
TEST(EvolveHelp, EveryCommandInARowOfTwoColumns) {
  Session session(settings(), in_image(), in_bank());
  session.start();
  const Actions actions = session.command("help");
  std::string shown;
  std::size_t longest = 0;
  for (const Action& action : actions) {
    if (action.kind == Kind::Record) continue;
    ASSERT_EQ(action.kind, Kind::Say);
    EXPECT_FALSE(action.text.empty()) << action.label;
    EXPECT_EQ(action.column, actions.back().column) << action.label;
    longest = std::max(longest, action.label.size());
    shown += action.label.substr(0, action.label.find(' ')) + " ";
  }
  EXPECT_EQ(static_cast<std::size_t>(actions.back().column), longest + 2);
  EXPECT_EQ(shown, "play compare pick drop again back strength list keep send restore save save show diff help quit ");
}

// A program's values are printed as show and diff print them; every other
// line is the face's to break to its width.
TEST(EvolveLines, OnlyAProgramsValuesArePrintedAsTheyAre) {
  Session session(settings(), in_image(), in_bank());
  session.start();
  for (const char* line : {"show 86", "diff 86"}) {
    const Actions actions = session.command(line);
    ASSERT_FALSE(actions.empty()) << line;
    for (const Action& action : actions) {
      if (action.kind == Kind::Say) {
        EXPECT_TRUE(action.as_is) << line << ": " << action.text;
      }
    }
  }
  for (const char* line : {"keep 86 20", "list", "pick 86"})
    for (const Action& action : session.command(line)) EXPECT_FALSE(action.as_is) << line << ": " << action.text;
}

TEST(EvolvePlay, AProgramChangeAndTheNoteAsSetAllInTurnOfflineNothing) {
  Settings s = settings();
  s.audition.channel = 10;
  s.audition.notes = {48, 55, 60};
  Session session(s, in_image(), in_bank());
  session.start();
  session.sent(true);
  Actions actions = session.command("3");
  const Action* play = find(actions, Kind::Play);
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->program, 3);
  EXPECT_EQ(play->audition.channel, 10);
  EXPECT_EQ(play->audition.notes, (std::vector<int>{48, 55, 60}));
  EXPECT_FALSE(has(actions, Kind::Warn));

  actions = session.command("play all");
  std::vector<int> played;
  for (const Action& a : actions)
    if (a.kind == Kind::Play) {
      played.push_back(a.program);
      EXPECT_EQ(a.pause, evolve::kPlayAllPause);
    }
  std::vector<int> all(16);
  for (int i = 0; i < 16; ++i) all[static_cast<std::size_t>(i)] = 84 + i;
  EXPECT_EQ(played, all);

  // After a failed send, play says that the instrument may not hold it.
  session.command("pick 86");
  EXPECT_EQ(find(session.sent(false), Kind::End)->status, 1);
  EXPECT_NE(texts(session.command("86"), Kind::Warn).find("may not hold generation 2"), std::string::npos);
  EXPECT_EQ(texts(session.command("50"), Kind::Warn), "") << "a program of IN is the same either way";
  session.command("send");
  session.sent(true);
  EXPECT_EQ(texts(session.command("86"), Kind::Warn), "");
  session.command("restore");
  session.sent(true);
  EXPECT_NE(texts(session.command("86"), Kind::Warn).find("holds IN's programs"), std::string::npos);

  s.offline = true;
  Session offline(s, in_image(), in_bank());
  EXPECT_FALSE(has(offline.start(), Kind::Send));
  actions = offline.command("play 86");
  EXPECT_FALSE(has(actions, Kind::Play));
  EXPECT_NE(texts(actions, Kind::Warn).find("no MIDI port"), std::string::npos);
  EXPECT_FALSE(has(offline.command("send"), Kind::Send));
  EXPECT_FALSE(has(offline.command("pick 86"), Kind::Send));
}

// compare plays slot A then N, or N then M, each said, with the pause of
// play all between them.
TEST(EvolvePlay, CompareTwoInTurn) {
  struct CompareCase {
    const char* line;
    std::vector<int> played;
    const char* said;   // the lines of results
    const char* error;  // the start of the refusal, or ""
  };
  const CompareCase cases[] = {
      {"compare 90", {84, 90}, "playing 84: 86 unchanged\nplaying 90: 86 at 18\n", ""},
      {"compare 90 3", {90, 3}, "playing 90: 86 at 18\nplaying 3: the model\n", ""},
      {"compare 50 12", {50, 12}, "playing 50: of in.syx\nplaying 12: kept from 91 of generation 2\n", ""},
      {"compare 100", {}, "", "line 4: program '100': not a number from 0 to 99"},
      {"compare", {}, "", "line 4: usage: compare N [M]"},
      {"compare 1 2 3", {}, "", "line 4: usage: compare N [M]"},
  };
  for (const CompareCase& c : cases) {
    Session session(settings(), in_image(), in_bank());
    session.start();
    session.command("pick 86");
    session.sent(true);
    session.command("keep 91 12");
    session.command("send");
    session.sent(true);
    const Actions actions = session.command(c.line);
    std::vector<int> played;
    for (const Action& a : actions)
      if (a.kind == Kind::Play) {
        played.push_back(a.program);
        EXPECT_EQ(a.pause, evolve::kPlayAllPause) << c.line;
      }
    EXPECT_EQ(played, c.played) << c.line;
    EXPECT_EQ(texts(actions, Kind::Say), c.said) << c.line;
    EXPECT_TRUE(texts(actions, Kind::Error).starts_with(c.error)) << c.line << ": " << texts(actions, Kind::Error);
    EXPECT_EQ(has(actions, Kind::Error), *c.error != '\0') << c.line;
  }
}

// Candidates are named for their slots from the first parent's first seven
// characters, or with --names model as the model; a kept program as the model.
TEST(EvolveNames, NumberedByDefaultOrTheModels) {
  struct NamesCase {
    bool numbered;
    const char* first;   // program 90's name in generation 1
    const char* second;  // in generation 2, after pick 86
  };
  const NamesCase cases[] = {
      {true, "Prog 03 90", "Prog 03 90"},
      {false, "Prog 03   ", "Prog 03   "},
  };
  for (const NamesCase& c : cases) {
    Settings s = settings();
    s.numbered = c.numbered;
    Session session(s, in_image(), in_bank());
    session.start();
    EXPECT_EQ(name_of(copy_of(session.bank()[90])), c.first) << c.numbered;
    for (int p = 84; p <= 99; ++p)
      if (c.numbered) {
        EXPECT_EQ(name_of(copy_of(session.bank()[p])), "Prog 03 " + std::to_string(p));
      }
    session.command("pick 86");
    EXPECT_EQ(name_of(copy_of(session.bank()[90])), c.second) << c.numbered;
    session.command("keep 90 20");
    EXPECT_EQ(name_of(copy_of(session.bank()[20])), "Prog 03   ") << c.numbered;
  }
}

TEST(EvolveFaults, AFailedSendAtThePromptLosesNothing) {
  Settings s = settings();
  s.script = false;
  Session session(s, in_image(), in_bank());
  session.start();
  session.command("pick 88");
  const evolve::Image bank = session.image();
  const Actions failed = session.sent(false);
  EXPECT_FALSE(has(failed, Kind::End));
  EXPECT_NE(texts(failed, Kind::Warn).find("'send' or 'restore' tries again"), std::string::npos);
  EXPECT_EQ(session.image(), bank);
  const Actions again = session.command("send");
  ASSERT_NE(find(again, Kind::Send), nullptr);
  EXPECT_EQ(find(again, Kind::Send)->image, bank);
  const Actions saved = session.command("save all");
  ASSERT_NE(find(saved, Kind::Write), nullptr);
  EXPECT_EQ(find(saved, Kind::Write)->image, bank);
}

TEST(EvolveRestore, SendsInAsItWas) {
  Session session(settings(), in_image(), in_bank());
  session.start();
  session.command("keep 90 1");
  const Actions actions = session.command("restore");
  const Action* send = find(actions, Kind::Send);
  ASSERT_NE(send, nullptr);
  EXPECT_EQ(send->image, in_image());
}

// IN with the programs kept in place: save writes what was chosen; save
// all writes the bank as it stands, candidates too.
TEST(EvolveSave, SaveWritesInWithTheKeptSaveAllTheBankAsItStands) {
  struct SaveCase {
    std::vector<const char*> before;  // lines before the save
    std::vector<int> kept;            // the programs they keep
    const char* line;
    bool all;              // the image is the bank as it stands, not IN with the kept
    const char* file;      // the file written
    const char* said;      // the line of results
    const char* recorded;  // the log's line
  };
  const SaveCase cases[] = {
      {{}, {}, "save", false, "out.syx", "saved out.syx: no program kept, every one as in in.syx", "save"},
      {{"keep 90 12"}, {12}, "save", false, "out.syx", "saved out.syx with program 12 kept", "save"},
      {{"keep 90 12", "pick 85", "keep 86 5"}, {5, 12}, "save x.syx", false, "x.syx",
       "saved x.syx with programs 5 and 12 kept", "# save x.syx"},
      {{"keep 90 12", "keep 91 13", "keep 92 1"}, {1, 12, 13}, "save", false, "out.syx",
       "saved out.syx with programs 1, 12 and 13 kept", "save"},
      {{}, {}, "save all", true, "out.syx", "saved generation 1 to out.syx", "save all"},
      {{"pick 85", "keep 90 12"}, {12}, "save all x.syx", true, "x.syx",
       "saved generation 2 and the programs kept to x.syx", "# save all x.syx"},
  };
  for (const SaveCase& c : cases) {
    Session session(settings(), in_image(), in_bank());
    session.start();
    for (const char* line : c.before) session.command(line);
    const Actions asked = session.command(c.line);
    const Action* write = find(asked, Kind::Write);
    ASSERT_NE(write, nullptr) << c.line;
    EXPECT_EQ(write->text, c.file) << c.line;
    Bank written;
    unpack_bank(write->image.data(), written);
    for (int p = 0; p < kPrograms; ++p) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), p) != c.kept.end();
      const Bank& expected = c.all || kept ? session.bank() : in_bank();
      EXPECT_EQ(copy_of(written[p]), copy_of(expected[p])) << c.line << ": program " << p;
    }
    const Actions done = session.written(evolve::Written::Done);
    EXPECT_EQ(texts(done, Kind::Say), std::string(c.said) + "\n") << c.line;
    EXPECT_EQ(texts(done, Kind::Record), std::string(c.recorded) + "\n") << c.line;
  }
}

TEST(EvolveSave, OutOnceThenOnlyAnotherFileAndTheRefusals) {
  Settings s = settings();
  s.script = false;
  Session session(s, in_image(), in_bank());
  session.start();
  const Actions first = session.command("save");
  ASSERT_NE(find(first, Kind::Write), nullptr);
  session.written(evolve::Written::Done);
  for (const char* line : {"save", "save all"}) {
    const Actions again = session.command(line);
    EXPECT_FALSE(has(again, Kind::Write)) << line;
    EXPECT_NE(texts(again, Kind::Error).find("'" + std::string(line) + " FILE'"), std::string::npos) << line;
  }
  const Actions other = session.command("save all other.syx");
  const Action* write = find(other, Kind::Write);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->text, "other.syx");
  EXPECT_EQ(write->image, session.image());
  EXPECT_NE(texts(session.command("save - "), Kind::Error).find("save writes a file"), std::string::npos);

  // A refused write ends a script with status 1.
  s.script = true;
  Session script(s, in_image(), in_bank());
  script.start();
  script.command("save all");
  const Actions refused = script.written(evolve::Written::Exists);
  EXPECT_NE(texts(refused, Kind::Warn).find("'save all FILE'"), std::string::npos);
  ASSERT_NE(find(refused, Kind::End), nullptr);
  EXPECT_EQ(find(refused, Kind::End)->status, 1);
}

// Steps of a session for the quit cases: a command line, or how the send
// or the write before went.
void take_steps(Session& session, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    if (step == "<sent>")
      session.sent(true);
    else if (step == "<cut>")
      session.sent(false);
    else if (step == "<written>")
      session.written(evolve::Written::Done);
    else
      session.command(step);
  }
}

// Quitting says what is left behind, programs kept but not saved and an
// instrument without its own programs, and asks once at a prompt.
TEST(EvolveQuit, UnsavedWorkAskedOnceAtAPromptToldInAScript) {
  const std::string holds =
      "The instrument holds candidates in programs 84 to 99: 'restore' gives it its own programs back.\n";
  const std::string cut =
      "A send was cut short: the instrument may hold a cut message; 'restore' gives it its own programs back.\n";
  const std::string kept5 = "Not saved: program 5 kept; 'save' writes in.syx with it to out.syx.\n";
  struct QuitCase {
    std::vector<std::string> steps;
    std::string told;  // the warnings, without the question
    const char* asks;  // at a prompt; "" when quit ends at once
  };
  const QuitCase cases[] = {
      {{}, "", ""},
      {{"<sent>"}, holds, "Type quit again to end.\n"},
      {{"<cut>"}, cut, "Type quit again to end.\n"},
      {{"<sent>", "pick 85", "<cut>"}, cut, "Type quit again to end.\n"},
      {{"<sent>", "restore", "<sent>"}, "", ""},
      {{"<sent>", "restore", "<cut>"}, cut, "Type quit again to end.\n"},
      {{"<sent>", "keep 90 5", "restore", "<sent>"}, kept5, "Type quit again to end without saving.\n"},
      {{"<sent>", "keep 90 5"}, kept5 + holds, "Type quit again to end without saving.\n"},
      {{"keep 90 5", "save all", "<written>"}, "", ""},
      {{"keep 90 5", "save", "<written>", "pick 85", "<sent>"}, holds, "Type quit again to end.\n"},
      {{"keep 90 5", "save", "<written>", "keep 91 6"},
       "Not saved: programs 5 and 6 kept; 'save FILE' writes in.syx with them to a new file.\n",
       "Type quit again to end without saving.\n"},
      {{"keep 90 5", "save", "<written>", "keep 91 5 Other"},
       "Not saved: program 5 kept; 'save FILE' writes in.syx with it to a new file.\n",
       "Type quit again to end without saving.\n"},
  };
  for (const QuitCase& c : cases) {
    for (const bool script : {false, true}) {
      Settings s = settings();
      s.script = script;
      Session session(s, in_image(), in_bank());
      session.start();
      take_steps(session, c.steps);
      const std::string where = c.steps.empty() ? "nothing" : c.steps.back() + (script ? " (script)" : "");
      Actions actions = session.command("quit");
      if (!script && *c.asks != '\0') {
        EXPECT_EQ(texts(actions, Kind::Warn), c.told + c.asks) << where;
        ASSERT_FALSE(has(actions, Kind::End)) << where;
        actions = session.command("quit");
        EXPECT_EQ(texts(actions, Kind::Warn), "") << where << ": said once";
      } else {
        EXPECT_EQ(texts(actions, Kind::Warn), c.told) << where;
      }
      ASSERT_NE(find(actions, Kind::End), nullptr) << where;
      EXPECT_EQ(find(actions, Kind::End)->status, 0) << where;
      EXPECT_EQ(texts(session.finish(), Kind::Warn), c.told) << where << ": at the end of the input";
    }
  }
}

TEST(EvolveSettings, RefusedBeforeASessionStarts) {
  struct SettingsCase {
    int model, first, last;
    const char* keep;
    const char* says;
  };
  const SettingsCase cases[] = {
      {90, 84, 99, "", "the model 90 lies among the candidates"},
      {84, 84, 99, "", "lies among"},
      {3, 50, 40, "", "--start 50 is above --end 40"},
      {3, 99, 99, "", "--start 99 --end 99: a generation is two candidates at least"},
      {3, 98, 99, "", ""},
      {3, 84, 99, "effects,tone", "keeps every gene"},
      {3, 84, 99, "effect1,effect2,tone", "keeps every gene"},
      {3, 84, 99, "effects,tone1", ""},
      {83, 84, 99, "", ""},
  };
  for (const SettingsCase& c : cases) {
    Settings s = settings(c.model, c.first, c.last);
    if (*c.keep != '\0') s.keep = *parse_genes(c.keep);
    const std::string why = evolve::check(s);
    if (*c.says == '\0') {
      EXPECT_EQ(why, "") << c.model;
    } else {
      EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
  }
}

}  // namespace
