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
#include "timbrale/distance.h"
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
  // One bank is built on the first call and shared by the tests as a const reference, so a test
  // that needs changed programs must copy them. Sessions and expectations both start from this
  // same bank, which lets a test compare a session's result with it byte for byte.
  static Bank bank;
  // The static bool exists only so that its initialiser runs once: filling the bank sits inside
  // the lambda, and later calls skip it.
  static const bool made = [] {
    dump_testing::fill_bank(bank, 7);
    for (int p = 0; p < kPrograms; ++p) {
      // The mask keeps the low six bits, so a byte ends between 0 and 63 and is not negative: 127
      // becomes 63, and so does -1.
      for (int b = 0; b < kProgramBytes; ++b) bank[p][b] = static_cast<std::int8_t>(bank[p][b] & 0x3F);
      char name[kNameBytes + 1];
      // The format gives ten characters, such as "Prog 03   ": seven that tell programs apart and
      // three blanks. The array has one byte more for the terminator, which the copy into the bank
      // leaves out because names there are padded, not terminated.
      std::snprintf(name, sizeof name, "Prog %02d   ", p);
      std::memcpy(bank[p], name, kNameBytes);
      // Both types stay within 0 to 32. Program 3 gets 21 % 33 = 21 here and 16 % 33 = 16 on the
      // next line. Since 7 and 5 share no factor with 33, neighbouring programs get different
      // types, and the pairs repeat only after 33 programs.
      bank[p][11] = static_cast<std::int8_t>((p * 7) % 33);
      bank[p][12] = static_cast<std::int8_t>((p * 5 + 1) % 33);
    }
    return true;
  }();
  (void)made;
  return bank;
}

// The packed form of the same bank. A session is given both forms, so they have to come from one
// source to agree.
evolve::Image in_image() {
  return dump_testing::image_of(in_bank());
}

// The defaults make a session of sixteen candidates, programs 84 to 99, around model 3. The seed
// is fixed so that a test draws the same sounds on each run. As a script, a refused line also
// gives an End action; tests that go on after a refusal mostly set script to false. The file names
// matter only as text, since the engine hands writes back as actions.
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
  // Candidates are named for their slots by default, so whole programs would differ by name alone.
  // Comparisons for equal or different sounds must go through this function to mean anything.
  return std::vector<std::int8_t>(program.begin() + kNameBytes, program.end());
}

// Trailing blanks are kept, so expected names have to be written padded to the full length, as in
// "Warm      ".
std::string name_of(const Program& program) {
  return std::string(program.begin(), program.begin() + kNameBytes);
}

// Index i holds program s.first + i, the same order as session.origins(). The programs are copies,
// so a list taken before a command can be compared with one taken after it.
std::vector<Program> candidates(const Session& session, const Settings& s) {
  std::vector<Program> programs;
  for (int p = s.first; p <= s.last; ++p) programs.push_back(copy_of(session.bank()[p]));
  return programs;
}

bool has(const Actions& actions, Kind kind) {
  return std::any_of(actions.begin(), actions.end(), [&](const Action& a) { return a.kind == kind; });
}

// Each text gets a newline, in the order of the actions. An expected string for the whole result
// therefore ends in "\n", and "" means that no action of that kind was given.
std::string texts(const Actions& actions, Kind kind) {
  std::string all;
  for (const Action& a : actions)
    if (a.kind == kind) all += a.text + "\n";
  return all;
}

// The pointer leads into the vector passed in. It holds until that vector is reassigned or
// destroyed, so with a temporary it may be used only within the same expression. It is null when
// no action has the kind.
const Action* find(const Actions& actions, Kind kind) {
  for (const Action& a : actions)
    if (a.kind == kind) return &a;
  return nullptr;
}

// The bytes of the genes in keep.
std::vector<std::int8_t> gene_values(const Program& program, const GeneSet& keep) {
  // Genes are taken in index order, so two programs read with the same keep set line up value by
  // value. An empty set gives an empty vector, and comparing two of those passes trivially.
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
  // The model is read from IN and not from the session, so the expectation does not depend on the
  // bank being checked.
  const Program model = copy_of(in_bank()[s.model]);
  for (int p = 0; p < kPrograms; ++p) {
    const bool candidate = p >= s.first && p <= s.last;
    const bool kept = std::find(kept_at.begin(), kept_at.end(), p) != kept_at.end();
    // Kept programs are only left out of this comparison; nothing here checks what they hold. The
    // list must name each target of an earlier keep, or its new sound is reported as a change to
    // IN.
    if (!candidate && !kept) {
      EXPECT_EQ(copy_of(bank[p]), copy_of(in_bank()[p])) << where << ": program " << p;
    }
  }
  const std::vector<Program> programs = candidates(session, s);
  for (std::size_t i = 0; i < programs.size(); ++i) {
    EXPECT_NE(sound(programs[i]), sound(model)) << where << ": candidate " << s.first + static_cast<int>(i)
                                  << " is the model";
    // With j below i each pair is compared once: sixteen candidates make 120 comparisons.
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
  // The rows vary what limits the breeding: the place of the candidates in the bank (0 to 7),
  // their number (two at 40 and 41), the strength from 1 to 100, and the genes left free. Lines
  // run in order within one session, so a "back" undoes the generation made just before it in the
  // same row.
  const ScriptCase cases[] = {
      {"sixteen, picks of one to five",
       3,
       84,
       99,
       8,
       "",
       {"pick 86", "pick 84 90", "again", "pick 85 86 87 88 89", "back", "strength 30", "again"},
       {}},
      {"drops", 3, 84, 99, 50, "", {"drop 85 86", "pick", "drop 84 99", "pick", "pick 90", "drop 91", "pick"}, {}},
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
    // The result is dereferenced without a test, so a gene list in the table must be one that
    // parse_genes accepts.
    if (*c.keep != '\0') s.keep = *parse_genes(c.keep);
    ASSERT_TRUE(evolve::check(s)) << c.what;
    Session session(s, in_image(), in_bank());
    session.start();
    expect_sound_bank(session, s, {}, std::string(c.what) + ", generation 1");
    // The list only grows, also across "back": a program once kept stays exempt from the
    // comparison with IN for the rest of the row.
    std::vector<int> kept;
    for (const std::string& line : c.lines) {
      const Actions actions = session.command(line);
      // The session runs as a script, where a refused line gives an End, so this stops the test at
      // the first line of the table that the engine does not accept.
      ASSERT_FALSE(has(actions, Kind::End)) << c.what << ": " << line << "\n" << texts(actions, Kind::Warn);
      // The last word is taken as the target: for "keep 4 20" the text from the last blank is "
      // 20", which std::stoi reads as 20. This fails for a keep with a name, whose last word is
      // not the number. The target has to be added before the check below, because the command has
      // already changed that program.
      if (line.starts_with("keep")) kept.push_back(std::stoi(line.substr(line.rfind(' '))));
      expect_sound_bank(session, s, kept, std::string(c.what) + ", after " + line);
    }
  }
}

// ------------------------------------------------------------ each command

// Generation 1 holds sounds drawn near the model, a quarter of the slots
// with every free gene drawn, then 1 in 2, 1 in 4 and 1 in 8: its line
// says so in ranges of slots.
TEST(EvolveGenerationOne, SoundsDrawnNearTheModelInBlocksOfShares) {
  Session session(settings(), in_image(), in_bank());
  // The sixteen slots fall into four blocks of four. The test pins the start and the end of the
  // line and leaves the value of the spread between them open.
  const std::string line = texts(session.start(), Kind::Say);
  EXPECT_TRUE(line.starts_with("generation 1 from the model 3, spread ")) << line;
  EXPECT_TRUE(line.ends_with(": 84-87 near model 3, all genes drawn; 88-91 near model 3, 1 gene in 2 drawn; "
                             "92-95 near model 3, 1 gene in 4 drawn; 96-99 near model 3, 1 gene in 8 drawn\n"))
      << line;
}

// After a pick the first slot holds the first pick as it was heard, named
// for its slot; the line says where it came from, and each pick by its
// kind: a candidate, the model, a program kept or one of IN.
TEST(EvolvePick, TheBestSoFarFirstAsItWasHeard) {
  struct PickCase {
    std::vector<const char*> before;  // lines before the pick
    const char* line;
    int first;                  // the program picked first
    const char* bred;           // the line of the generation bred, up to its spread
    const char* best;           // the first slot's words
  };
  // In the fourth row "pick 90" has already made generation 2, so the pick under test breeds
  // generation 3 and names generation 2 as its source. In the last row "keep 91 10" makes no
  // generation: the pick still breeds 2 from 1, and program 10 is said to be kept where 20 is one
  // of IN.
  const PickCase cases[] = {
      {{}, "pick 90", 90, "generation 2 from generation 1's 90", "84 the best so far (90 of generation 1); "},
      {{}, "pick 90 85", 90, "generation 2 from generation 1's 90, 85", "84 the best so far (90 of generation 1); "},
      {{}, "pick 84 85 86 87 88", 84, "generation 2 from generation 1's 84, 85, 86, 87, 88",
       "84 the best so far (84 of generation 1); "},
      {{"pick 90"}, "pick 3 86", 3, "generation 3 from generation 2's 3 (the model), 86",
       "84 the best so far (3 of generation 2); "},
      {{"keep 91 10"}, "pick 10 20", 10, "generation 2 from generation 1's 10 (kept), 20 (of in.syx)",
       "84 the best so far (10 of generation 1); "},
  };
  for (const PickCase& c : cases) {
    Session session(settings(), in_image(), in_bank());
    session.start();
    for (const char* line : c.before) session.command(line);
    // The copy must be taken before the command, because the pick fills the candidates' programs
    // anew and program 90 then holds another sound.
    const Program best = copy_of(session.bank()[c.first]);
    const std::string said = texts(session.command(c.line), Kind::Say);
    EXPECT_TRUE(said.starts_with(std::string(c.bred) + ", spread ")) << c.line << ": " << said;
    // The leading ": " ties the words to the start of the list of slots, right after the spread,
    // and the text for 85 must follow at once. Finding the words somewhere later in the line would
    // not do.
    EXPECT_NE(said.find(std::string(": ") + c.best + "85 the likeliest sound; "), std::string::npos)
        << c.line << ": " << said;
    EXPECT_EQ(sound(copy_of(session.bank()[84])), sound(best)) << c.line;
    EXPECT_EQ(name_of(copy_of(session.bank()[84])), "Prog 03 84") << c.line;
    EXPECT_EQ(session.origins()[0].kind, evolve::Origin::Kind::Best) << c.line;
  }
}

// The best so far picked first again: every slot after the likeliest
// scans one effect's types on it, said as one group; 'again' scans on,
// the other effect, whose walk is now the shorter. A retype picked first
// ends its effect's scans; 'back' keeps what each answer said.
TEST(EvolvePick, TheBestPickedFirstAgainScansAnEffectsTypes) {
  Session session(settings(), in_image(), in_bank());
  session.start();
  session.command("pick 90");
  // The words count effects from 1 and origins count them from 0, hence effect - 1 below. The
  // first group said may end at 97 or at 99, and both are accepted; the loop then demands that
  // every slot from 86 on is a retype of that effect on the best so far.
  auto scans = [&](const std::string& said, int effect) {
    const std::string words = "; 86-9";
    if (said.find(words + "7 the best so far, effect " + std::to_string(effect) + " as types ") ==
            std::string::npos &&
        said.find(words + "9 the best so far, effect " + std::to_string(effect) + " as types ") ==
            std::string::npos)
      return false;
    // Slot 2 is program 86: slots 0 and 1 hold the best so far and the likeliest sound, which are
    // not part of the scan.
    for (std::size_t slot = 2; slot < session.origins().size(); ++slot) {
      const evolve::Origin& origin = session.origins()[slot];
      if (origin.kind != evolve::Origin::Kind::Retype || origin.base != evolve::Origin::Base::Best ||
          origin.effect != effect - 1)
        return false;
    }
    return true;
  };
  // The first "pick 90" put that sound into 84 as the best so far, so picking 84 now confirms it,
  // and that is what starts a scan.
  std::string said = texts(session.command("pick 84"), Kind::Say);
  EXPECT_TRUE(scans(said, 1)) << said;
  said = texts(session.command("again"), Kind::Say);
  EXPECT_TRUE(scans(said, 2)) << "again: " << said;
  // Program 86 is a retype of effect 2 at this point. Picking it makes it the new best, not one
  // confirmed a second time, so no scan follows yet.
  said = texts(session.command("pick 86"), Kind::Say);
  EXPECT_EQ(said.find("as types"), std::string::npos) << "a retype picked first: " << said;
  // The new best is confirmed here. Effect 2 had its answer from the pick before, so the scan
  // turns to effect 1 although the last one was on effect 2.
  said = texts(session.command("pick 84"), Kind::Say);
  EXPECT_TRUE(scans(said, 1)) << "effect 2's type found: " << said;
  // This returns to the generation bred by "pick 86", which held no scan. If the answer "pick 84"
  // outlived the return, the "again" below would scan types.
  session.command("back");
  said = texts(session.command("again"), Kind::Say);
  EXPECT_EQ(said.find("as types"), std::string::npos) << "back, again: " << said;
}

// --models: generation 1 holds the models themselves, then sounds drawn
// near each in turn; a model cannot be kept over.
TEST(EvolveModels, GenerationOneHoldsTheModelsThenSoundsNearEachInTurn) {
  Settings s = settings();
  s.models = {3, 5, 7};
  // The refused "keep 90 5" further down would end a script, so this session runs as at a prompt.
  s.script = false;
  Session session(s, in_image(), in_bank());
  const std::string line = texts(session.start(), Kind::Say);
  EXPECT_TRUE(line.starts_with("generation 1 from the models 3, 5 and 7, spread ")) << line;
  EXPECT_NE(line.find(": 84 model 3 itself; 85 model 5 itself; 86 model 7 itself; 87 near model 3, all genes drawn; "
                      "88 near model 5, all genes drawn; 89 near model 7, all genes drawn; 90 near model 3, "),
            std::string::npos)
      << line;
  const std::vector<evolve::Origin>& origins = session.origins();
  const std::vector<Program> programs = candidates(session, s);
  for (std::size_t slot = 0; slot < origins.size(); ++slot) {
    // The models take turns by slot: slot 3 is near model 3, slot 4 near 5, slot 5 near 7, and
    // slot 6, program 90, near 3 again, as the generation line says.
    const int model = s.models[slot % 3];
    EXPECT_EQ(origins[slot].model, model) << "slot " << slot;
    EXPECT_EQ(origins[slot].kind, slot < 3 ? evolve::Origin::Kind::Model : evolve::Origin::Kind::NearModel);
    if (slot < 3) {
      EXPECT_EQ(sound(programs[slot]), sound(copy_of(in_bank()[model])));
    } else {
      // A drawn sound must differ from each of the models, not only from the one it was drawn
      // near.
      for (int m : s.models) EXPECT_NE(sound(programs[slot]), sound(copy_of(in_bank()[m]))) << slot << ", " << m;
    }
    for (std::size_t earlier = 0; earlier < slot; ++earlier)
      EXPECT_NE(sound(programs[slot]), sound(programs[earlier])) << slot << " and " << earlier;
  }
  // Program 85 is slot 1, model 5 itself. Its sound moves to 84 as the best so far, which is why
  // the loop below starts at 85: from there on no candidate may equal a model.
  session.command("pick 85");
  EXPECT_EQ(sound(copy_of(session.bank()[84])), sound(copy_of(in_bank()[5]))) << "model 5 as it was heard";
  for (int p = 85; p <= 99; ++p)
    for (int m : s.models) EXPECT_NE(sound(copy_of(session.bank()[p])), sound(copy_of(in_bank()[m]))) << p << ", " << m;
  EXPECT_EQ(session.command("keep 90 5").front().text, "5 is the model: keep it elsewhere");

  // Programs 98 and 99 give two slots for three models, so the third model finds no place and the
  // warning counts what fits.
  Settings few = settings(3, 98, 99);
  few.models = {3, 5, 7};
  few.offline = true;
  Session two(few, in_image(), in_bank());
  EXPECT_EQ(texts(two.start(), Kind::Warn),
            "--models names 3 programs: generation 1 holds the first 2, up to program 5.\n");
  EXPECT_EQ(two.origins().size(), 2u);
}

// drop, then pick alone: the next generation learns that the dropped were
// heard farthest; the dropped are not played, nor picked. The best so far
// stays, unless it was dropped: then the likeliest sound takes its place.
TEST(EvolveDrop, PickAloneLearnsFromTheCandidatesLeft) {
  Settings s = settings();
  // The refused "pick 86" and the bare "pick" with nothing dropped would end a script.
  s.script = false;
  Session session(s, in_image(), in_bank());
  session.start();
  // Sixteen less two leaves 14, and the next drop leaves 13. These lines list the dropped programs
  // in the order they were dropped (85, 99 and 86), whereas the generation line below lists them
  // in ascending order (85, 86 and 99).
  EXPECT_EQ(texts(session.command("drop 85 99"), Kind::Say), "dropped 85 and 99: 'pick' alone breeds from the 14 left\n");
  EXPECT_EQ(texts(session.command("drop 86"), Kind::Say), "dropped 85, 99 and 86: 'pick' alone breeds from the 13 left\n");
  int played = 0;
  for (const Action& a : session.command("play all")) {
    if (a.kind != Kind::Play) continue;
    ++played;
    EXPECT_TRUE(a.program != 85 && a.program != 86 && a.program != 99) << a.program;
  }
  // Counting guards against a loop that passes because nothing was played: sixteen candidates less
  // the three dropped.
  EXPECT_EQ(played, 13);
  // The newline in front of 85 makes the match begin at the start of a line of the list.
  EXPECT_NE(texts(session.command("list"), Kind::Say).find("\n85 Prog 03 85  near model 3, all genes drawn  dropped\n"),
            std::string::npos);
  EXPECT_EQ(session.command("pick 86").front().text, "86 was dropped from generation 1");

  std::string said = texts(session.command("pick"), Kind::Say);
  EXPECT_TRUE(said.starts_with("generation 2 from generation 1 without 85, 86 and 99, spread ")) << said;
  // The best so far is the likeliest itself: a likely sound takes slot B.
  EXPECT_NE(said.find(": 84 the best so far (the likeliest of generation 1); 85 a likely sound; "),
            std::string::npos)
      << said;
  // Drops belong to the generation they were made in. Generation 2 starts with none, so a bare
  // "pick" has nothing to learn from and is refused.
  EXPECT_EQ(session.command("pick").front().text,
            "usage: pick P1 [P2 ...P5] ('pick' alone breeds from the candidates left after 'drop')");

  // In generation 3, the best so far is generation 2's 90 while it is not dropped.
  session.command("pick 90");
  // Generation 3 now has the picked sound in 84. Dropping 85 leaves that sound in place in
  // generation 4, still said to be 90 of generation 2, and dropping 84 afterwards hands the place
  // to the likeliest of generation 4.
  const Program best = copy_of(session.bank()[84]);
  session.command("drop 85");
  said = texts(session.command("pick"), Kind::Say);
  EXPECT_NE(said.find(": 84 the best so far (90 of generation 2); "), std::string::npos) << said;
  EXPECT_EQ(sound(copy_of(session.bank()[84])), sound(best));
  session.command("drop 84");
  said = texts(session.command("pick"), Kind::Say);
  EXPECT_NE(said.find(": 84 the best so far (the likeliest of generation 4); "), std::string::npos) << said;
}

// strength W widens or narrows how far the draws reach, by W / 50 each
// time, from the next generation on; back returns to the reach the
// generation was drawn with.
TEST(EvolveStrength, WidensOrNarrowsTheDrawsByW50) {
  struct StrengthCase {
    std::vector<const char*> lines;
    const char* said;  // after the last line
  };
  // The factors multiply: 25 / 50 twice gives 0.25, and 100 / 50 times 75 / 50 gives 3. Strength 1
  // alone would give 0.02, but the line says 0.05, where the reach stops narrowing. In the last
  // two rows "strength 50" multiplies by 1 and so shows the reach that "back" restored: 0.4 when
  // generation 2 was drawn after "strength 20", 1 when it was drawn before.
  const StrengthCase cases[] = {
      {{"strength 25"}, "strength 25: the draws reach 0.5 as far as at first, from the next generation on\n"},
      {{"strength 25", "strength 25"}, "strength 25: the draws reach 0.25 as far as at first, from the next generation on\n"},
      {{"strength 100", "strength 75"}, "strength 75: the draws reach 3 as far as at first, from the next generation on\n"},
      {{"strength 50"}, "strength 50: the draws reach 1 as far as at first, from the next generation on\n"},
      {{"strength 1", "strength 1"}, "strength 1: the draws reach 0.05 as far as at first, from the next generation on\n"},
      {{"strength 20", "pick 90", "pick 84", "back", "strength 50"},
       "strength 50: the draws reach 0.4 as far as at first, from the next generation on\n"},
      {{"pick 90", "strength 20", "pick 84", "back", "strength 50"},
       "strength 50: the draws reach 1 as far as at first, from the next generation on\n"},
  };
  for (const StrengthCase& c : cases) {
    Session session(settings(), in_image(), in_bank());
    session.start();
    Actions actions;
    // Each command replaces the actions of the one before, so only what the last line said is
    // compared.
    for (const char* line : c.lines) actions = session.command(line);
    EXPECT_EQ(texts(actions, Kind::Say), c.said) << c.lines.back();
  }
  // Narrowed, the draws after a pick lie nearer the likeliest sound.
  auto drawn_spread = [](const std::vector<const char*>& lines) {
    Session session(settings(), in_image(), in_bank());
    session.start();
    for (const char* line : lines) session.command(line);
    const Program likeliest = copy_of(session.bank()[85]);
    double sum = 0;
    for (int p = 84; p <= 99; ++p)
      if (session.origins()[static_cast<std::size_t>(p - 84)].kind == evolve::Origin::Kind::Drawn)
        sum += program_distance(copy_of(session.bank()[p]), likeliest);
    return sum;
  };
  // Strength 5 cuts the reach to a tenth. The test asks only for less than half the sum, which
  // leaves room for the chance in the draws. Both sessions use the same seed and the same pick.
  EXPECT_LT(drawn_spread({"strength 5", "pick 90"}), drawn_spread({"pick 90"}) / 2);
}

// A few free genes still give candidates that all differ; where the free
// genes cannot, the generation's line is followed by a notice naming the
// programs.
TEST(EvolveBreeding, FewFreeGenesStillGiveCandidatesThatDiffer) {
  struct FreeCase {
    const char* free;  // the one gene not kept
    int strength;
    int first, last;
    const char* pick;
  };
  // The last row needs the most room: programs 40 to 80 are 41 candidates, which with the model
  // take 42 of the 100 values of tone 1.
  const FreeCase cases[] = {
      {"tone2", 50, 84, 99, "pick 85"},
      {"effect1", 1, 84, 99, "pick 85"},
      {"tone1", 20, 84, 99, "pick 85 86"},
      {"tone1", 100, 40, 80, "pick 40 41 42"},
  };
  auto all_differ = [](const Session& session, const Settings& s, const Program& model) {
    // A set drops equal sounds, so its size reaches the number of candidates only when they all
    // differ. The model's sound is looked up apart, since it is in none of the candidates' slots.
    std::set<std::vector<std::int8_t>> distinct;
    for (int p = s.first; p <= s.last; ++p) distinct.insert(sound(copy_of(session.bank()[p])));
    return distinct.size() == static_cast<std::size_t>(s.last - s.first + 1) && !distinct.contains(sound(model));
  };
  for (const FreeCase& c : cases) {
    Settings s = settings(0, c.first, c.last);
    s.strength = c.strength;
    // Each gene is kept except the one whose name matches. Making the name a std::string has the
    // characters compared.
    for (int g = 0; g < kGenes; ++g) s.keep.set(static_cast<std::size_t>(g), genes()[g].name != std::string(c.free));
    Session session(s, in_image(), in_bank());
    // The empty line stands for start(), so generation 1 and the one bred from the pick go through
    // the same checks.
    for (const char* line : {"", c.pick}) {
      const Actions actions = *line == '\0' ? session.start() : session.command(line);
      const std::string where = std::string(c.free) + " at " + std::to_string(c.strength) + ", generation " +
                                std::to_string(session.generation());
      EXPECT_TRUE(all_differ(session, s, copy_of(in_bank()[0]))) << where;
      EXPECT_EQ(texts(actions, Kind::Warn).find("Not all"), std::string::npos) << where;
    }
  }
  // Tone 1 alone free, its 100 values for 99 candidates besides the model.
  Settings s = settings(0, 1, 99);
  for (int g = 0; g < kGenes; ++g) s.keep.set(static_cast<std::size_t>(g), genes()[g].name != std::string("tone1"));
  Session session(s, in_image(), in_bank());
  session.start();
  const Actions next = session.command("pick 1 2 3");
  std::set<std::vector<std::int8_t>> distinct;
  for (int p = s.first; p <= s.last; ++p) distinct.insert(sound(copy_of(session.bank()[p])));
  const std::string warned = texts(next, Kind::Warn);
  // Two truths are compared, not a fixed outcome: the notice must appear when fewer than 99 sounds
  // differ and must be absent when all do. Either result of the draws passes as long as the notice
  // agrees with the bank.
  EXPECT_EQ(distinct.size() < 99u, warned.starts_with("Not all candidates differ: ")) << warned;
}

// again: the same answers, the model fitted further, new draws; the best
// so far stays, and the retypes walk on to the next types.
TEST(EvolveAgain, TheSameAnswersNewDrawsTheBestKept) {
  const Settings s = settings();
  Session session(s, in_image(), in_bank());
  session.start();
  // Three answers: the model has settled how sharply the listener hears,
  // which says whether the plan holds retypes.
  for (const char* line : {"pick 87 95", "pick 90 91 92", "pick 86 88 93"}) session.command(line);
  const std::vector<Program> before = candidates(session, s);
  const std::vector<evolve::Origin> origins = session.origins();
  const Actions actions = session.command("again");
  EXPECT_TRUE(texts(actions, Kind::Say).starts_with("generation 5 from generation 3's 86, 88, 93, spread "))
      << texts(actions, Kind::Say);
  const std::vector<Program> after = candidates(session, s);
  EXPECT_EQ(session.generation(), 5);
  // Whole programs are compared here, so the name must stay as well as the sound.
  EXPECT_EQ(after[0], before[0]);
  int drawn = 0, same = 0;
  for (std::size_t i = 1; i < after.size(); ++i) {
    const evolve::Origin& again = session.origins()[i];
    // The plan of the slots stays as it was: a slot keeps its kind, and a retype keeps its effect
    // while its type moves on.
    EXPECT_EQ(again.kind, origins[i].kind) << "slot " << i;
    if (again.kind == evolve::Origin::Kind::Retype) {
      EXPECT_EQ(again.effect, origins[i].effect) << "slot " << i;
      EXPECT_NE(again.type, origins[i].type) << "slot " << i;
    }
    if (again.kind == evolve::Origin::Kind::Drawn) {
      ++drawn;
      same += after[i] == before[i];
    }
  }
  // Without this bound the next check would also pass if no slot, or hardly any, had been drawn.
  EXPECT_GT(drawn, 8);
  EXPECT_EQ(same, 0);
  expect_sound_bank(session, s, {}, "again");
  // In generation 1, again draws near the model anew.
  Session first(s, in_image(), in_bank());
  first.start();
  const std::vector<Program> one = candidates(first, s);
  first.command("again");
  EXPECT_TRUE(texts(first.command("list"), Kind::Say).starts_with("generation 2 from the model 3, spread "));
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(first.origins()[i].kind, evolve::Origin::Kind::NearModel);
    EXPECT_NE(candidates(first, s)[i], one[i]) << "slot " << i;
  }
}

TEST(EvolveBack, TheGenerationBeforeExactlyAsItWasSentAgain) {
  const Settings s = settings();
  Session session(s, in_image(), in_bank());
  const Action* sent = nullptr;
  // The actions are kept in a variable because the pointer from find leads into them; with a
  // temporary it would dangle after the statement. For the same reason the image is copied below,
  // and find is called again after each new assignment.
  const Actions first = session.start();
  sent = find(first, Kind::Send);
  ASSERT_NE(sent, nullptr);
  const evolve::Image one = sent->image;
  const std::string line_two = texts(session.command("pick 90"), Kind::Say);
  // Taken while generation 2 is current, to be compared with what "back" sends after generation 3
  // has replaced it.
  const evolve::Image two = session.image();
  session.command("pick 85 86");
  Actions actions = session.command("back");
  sent = find(actions, Kind::Send);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->image, two);
  EXPECT_EQ(session.generation(), 2);
  // The old line must come back word for word, spread included, so the state of the model is
  // restored and not computed anew from later answers.
  EXPECT_EQ(texts(actions, Kind::Say), "back to generation 2\n" + line_two) << "its spread too";
  actions = session.command("back");
  sent = find(actions, Kind::Send);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->image, one);
  EXPECT_EQ(session.generation(), 1);
  // Nothing before the first: refused, and a script ends there.
  actions = session.command("back");
  EXPECT_FALSE(has(actions, Kind::Send));
  ASSERT_NE(find(actions, Kind::End), nullptr);
  // A refused line ends a script with status 2, and the image compared below shows that the
  // refusal left the bank alone.
  EXPECT_EQ(find(actions, Kind::End)->status, 2);
  EXPECT_EQ(session.image(), one);
}

// back forgets the answers after the generation it returns to: what the
// model then learns is what it learned from there the first time, and the
// retypes walk on from where they were. Only the draws are new.
TEST(EvolveBack, TheModelAsItWasAtTheGeneration) {
  const Settings s = settings();
  Session session(s, in_image(), in_bank());
  session.start();
  session.command("pick 90 86");
  session.command("pick 87");
  // Both "again" lines compared here start from generation 3: this one directly, the other after
  // the "back" below has returned there.
  const std::string line_three = texts(session.command("again"), Kind::Say);
  const std::vector<Program> three = candidates(session, s);
  const std::vector<evolve::Origin> origins = session.origins();
  session.command("back");
  const std::string line_four = texts(session.command("again"), Kind::Say);
  const std::vector<Program> four = candidates(session, s);
  // The comparison starts at ", spread ", so the spread and the words for the slots have to match
  // while the source named in front of them is left out.
  EXPECT_EQ(line_four.substr(line_four.find(", spread ")), line_three.substr(line_three.find(", spread ")));
  int drawn = 0;
  for (std::size_t slot = 0; slot < four.size(); ++slot) {
    if (origins[slot].kind == evolve::Origin::Kind::Drawn) {
      // A drawn slot counts when it differs from the first time; the other slots must match
      // exactly, names included.
      drawn += four[slot] != three[slot];
      continue;
    }
    EXPECT_EQ(session.origins()[slot].kind, origins[slot].kind) << "slot " << slot;
    EXPECT_EQ(four[slot], three[slot]) << "slot " << slot << ": " << evolve::origin_text(origins[slot]);
  }
  EXPECT_GT(drawn, 8);
}

// A long session keeps a bounded history: back goes kBackDepth generations
// back, then says why it goes no further.
TEST(EvolveBack, GoesBackAStatedDepthAndSaysSoBeyond) {
  Settings s = settings();
  s.script = false;
  Session session(s, in_image(), in_bank());
  session.start();
  // Twenty generations more than the depth, so that the oldest have been let go. The loop begins
  // at 2 because start() has made generation 1.
  const int last = static_cast<int>(evolve::kBackDepth) + 20;
  for (int generation = 2; generation <= last; ++generation) session.command("again");
  // Each of the allowed steps must work and send a bank. From generation 120 a depth of 100 leads
  // to generation 20, and the next step is refused without moving.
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
  // A name shorter than ten characters is filled up with blanks, and one with blanks inside is
  // taken whole: "Warm Pad 2" has exactly ten.
  const Named named[] = {
      {"keep 90 12", "Prog 03   "},
      {"keep 90 12 Warm", "Warm      "},
      {"keep 90 12 Warm Pad 2", "Warm Pad 2"},
  };
  for (const Named& n : named) {
    Session session(s, in_image(), in_bank());
    session.start();
    // This reference shows the session's bank as it changes, while the array filled below keeps it
    // as it was before the command. The checks after the keep compare the two.
    const Bank& bank = session.bank();
    Bank before;
    std::memcpy(before, bank, sizeof before);
    const Actions actions = session.command(n.line);
    // Prog 12 is the name IN gives program 12, so the line also tells what stood there before it
    // was replaced.
    EXPECT_NE(texts(actions, Kind::Say).find("12 Prog 12"), std::string::npos) << texts(actions, Kind::Say);
    std::string shown = n.name;
    // The message shows the name without its padding: for "Warm      " the last character that is
    // not a blank is at index 3, so everything from index 4 is erased.
    shown.erase(shown.find_last_not_of(' ') + 1);
    EXPECT_NE(texts(actions, Kind::Say).find("as program 12 '" + shown + "'"), std::string::npos)
        << n.line << ": " << texts(actions, Kind::Say);
    EXPECT_EQ(name_of(copy_of(bank[12])), n.name) << n.line;
    EXPECT_EQ(sound(copy_of(bank[12])), sound(copy_of(before[90]))) << n.line;
    for (int p = 0; p < kPrograms; ++p)
      if (p != 12) {
        EXPECT_EQ(copy_of(bank[p]), copy_of(before[p])) << n.line << ": program " << p;
      }
    // The lines breed three generations and then go back two. A kept program belongs to the bank
    // and not to one generation, so neither direction may touch it.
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
  // The rows cover both numbers and the name: a target among the candidates or on the model, a
  // source that is no candidate, a number past 99, a missing target, one character too many, and a
  // letter outside ASCII, stored as two bytes but reported by its place as character 4.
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
  // The first "quit" comes after "keep 86 11", which is not saved yet, so it only asks, and "pick
  // 99" carries on. The "save" before it goes to the default file, and the later one names its
  // own.
  const std::vector<std::string> typed = {
      "pick 86",    "",      "# a comment", "pick 84 89 90", "list", "plya 3",
      "keep 85 10", "again", "strength 20", "again",         "back", "drop 87 90", "pick", "save",
      "keep 86 11", "quit",  "pick 99",     "save x.syx",    "quit"};
  Session original(s, in_image(), in_bank());
  std::vector<evolve::Image> banks;
  std::vector<std::string> record;
  // Collects the lines that a log would hold. A save gives its line only once the write is
  // reported done, so the answers of written() have to pass through here as well as those of
  // command().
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
    // Only a bank that differs from the last one is added, so lines that change nothing, such as
    // "list" or a refused word, leave no trace in the list.
    if (banks.back() != original.image()) banks.push_back(original.image());
  }
  EXPECT_EQ(std::count(record.begin(), record.end(), "plya 3"), 0) << "a refused line is not recorded";
  // A save to a named file is recorded as a comment, so replaying the record does not write that
  // file again.
  EXPECT_NE(std::find(record.begin(), record.end(), "# save x.syx"), record.end());
  EXPECT_EQ(std::count(record.begin(), record.end(), "quit"), 1) << "a quit that only asked is not recorded";

  s.script = true;
  Session replay(s, in_image(), in_bank());
  replay.start();
  std::vector<evolve::Image> replayed{replay.image()};
  for (const std::string& line : record) {
    const Actions actions = replay.command(line);
    // The final "quit" also gives an End, but with status 0. Only an error together with an End of
    // another status means that the replay refused a recorded line.
    ASSERT_FALSE(has(actions, Kind::Error) && has(actions, Kind::End) &&
                 find(actions, Kind::End)->status != 0)
        << line << ": " << texts(actions, Kind::Error);
    if (find(actions, Kind::Write) != nullptr) replay.written(evolve::Written::Done);
    if (replayed.back() != replay.image()) replayed.push_back(replay.image());
  }
  // The number of banks has to match as well as their contents, so a bank that is missing or added
  // in the replay fails too.
  EXPECT_EQ(replayed, banks);
}

TEST(EvolveSeeds, TheSeedDecidesEveryDraw) {
  Settings s = settings();
  Session a(s, in_image(), in_bank());
  Session b(s, in_image(), in_bank());
  // The first two sessions are made with seed 4242 before this change and the third with 4243
  // after it. All three then get the same pick, so the seed is the only difference.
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
  // A script's refusals begin with the number of the line; at a prompt they do not. The escape
  // byte comes back as '?', so the message carries no control sequence. In the accepted rows at
  // the end a bare number passes as a line of its own, and extra blanks are squeezed before the
  // line is recorded.
  const LineCase cases[] = {
      {long_word.c_str(), true, Kind::Error, long_shown.c_str(), 2},
      {"fly 3", true, Kind::Error, "line 1: unknown command 'fly'", 2},
      {"fly 3", false, Kind::Error, "unknown command 'fly'", -1},
      {"pcik 86", true, Kind::Error,
       "line 1: unknown command 'pcik' (did you mean 'pick'? 'help' lists the commands)", 2},
      {"help pick", true, Kind::Error, "usage: help [list]", 2},
      {"pick", true, Kind::Error, "line 1: usage: pick P1 [P2 ...P5] ('pick' alone breeds from the candidates", 2},
      {"pick 84 85 86 87 88 89", true, Kind::Error, "line 1: usage: pick P1 [P2 ...P5]", 2},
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
    // The checks below read the first action, which must exist for front() to be valid.
    ASSERT_FALSE(actions.empty()) << c.line;
    EXPECT_EQ(actions.front().kind, c.first) << c.line;
    EXPECT_NE(actions.front().text.find(c.text), std::string::npos) << c.line << ": " << actions.front().text;
    const Action* ended = find(actions, Kind::End);
    // A missing End is mapped to -1, the table's sign for a session that goes on, so one
    // comparison covers both cases.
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
    // The recorded line comes among the actions but is not a row of the help.
    if (action.kind == Kind::Record) continue;
    ASSERT_EQ(action.kind, Kind::Say);
    EXPECT_FALSE(action.text.empty()) << action.label;
    EXPECT_EQ(action.column, actions.back().column) << action.label;
    longest = std::max(longest, action.label.size());
    // Only the first word of the usage is collected. A usage without a blank is taken whole,
    // because find then gives npos, which substr reads as up to the end.
    shown += action.label.substr(0, action.label.find(' ')) + " ";
  }
  EXPECT_EQ(static_cast<std::size_t>(actions.back().column), longest + 2);
  // The order is part of the expectation. "save" stands twice because two of the rows begin with
  // that word.
  EXPECT_EQ(shown, "play compare pick drop again back strength list keep send restore save save show diff help quit ");
}

// 'help list' says each kind of candidate in the words the generation line
// and 'list' use, made by the same function, and what spread is.
TEST(EvolveHelp, ListExplainsTheWordsOfEachKindOfCandidate) {
  Session session(settings(), in_image(), in_bank());
  session.start();
  const Actions actions = session.command("help list");
  std::vector<std::string> labels;
  // This string hides the helper function of the same name for the rest of the test.
  std::string texts;
  for (const Action& action : actions) {
    if (action.kind == Kind::Record) continue;
    ASSERT_EQ(action.kind, Kind::Say);
    // Lines without a label are plain explanation; they count for the text but not as a kind of
    // candidate.
    if (!action.label.empty()) labels.push_back(action.label);
    texts += action.text + "\n";
  }
  for (const char* words : {"the best so far (86 of generation 1)", "the likeliest sound", "a likely sound",
                            "the likeliest, effect 1 as type 7", "the best so far, effect 2 as type 3",
                            "the best so far, effect 1 as types 0-2",
                            "the likeliest with 1 gene in 4 drawn",
                            "near model 3, all genes drawn", "model 3 itself"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), words), labels.end()) << words;
  EXPECT_NE(texts.find("spread N: "), std::string::npos) << texts;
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
      // The record of the line is among the actions too, and it is not output that could be
      // printed as it is.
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
  // Reports that the bank sent by start() has arrived. The test further down expects a warning
  // with a play once a send has failed, and none here.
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
  // Once this send has arrived the instrument has IN's programs, so a play of 86 would sound IN's
  // 86 and not the candidate, and the warning says so.
  session.command("restore");
  session.sent(true);
  EXPECT_NE(texts(session.command("86"), Kind::Warn).find("holds IN's programs"), std::string::npos);

  // Without a port the engine gives no Send or Play at all, neither at the start nor for a
  // command; a play is answered with a warning instead.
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
      {"compare 88", {84, 88}, "playing 84: the best so far (86 of generation 1)\nplaying 88: a likely sound\n", ""},
      {"compare 85 3", {85, 3}, "playing 85: the likeliest sound\nplaying 3: the model\n", ""},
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
    // An empty expected text matches any string here, so the next line is needed to check that a
    // valid compare gives no error.
    EXPECT_TRUE(texts(actions, Kind::Error).starts_with(c.error)) << c.line << ": " << texts(actions, Kind::Error);
    EXPECT_EQ(has(actions, Kind::Error), *c.error != '\0') << c.line;
  }
}

// Candidates are named for their slots from the first seven characters of
// the model they lie near, or with --names model as the model; a kept
// program as the model.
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
  // Both settings must keep their names through a pick. The program kept in 20 gets the model's
  // plain name in both cases: with numbering on, "Prog 03 90" would point to a slot it no longer
  // sits in.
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
  // At a prompt a failed send only warns, where a script would end. The bank stays as bred, so
  // both "send" and "save all" must still hand out exactly that image.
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
  // The keep makes the session's bank differ from IN outside the candidates too, so a restore that
  // sent the current bank, or IN with the kept program, would fail the comparison.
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
  // The result line lists the kept programs in ascending order, not in the order of the commands:
  // keeping 12 and then 5 reads "5 and 12". A plain save is recorded as typed, while one with a
  // file name is recorded as a comment.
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
    // The image is unpacked so that each program can be compared alone and a failure names the
    // program.
    unpack_bank(write->image.data(), written);
    for (int p = 0; p < kPrograms; ++p) {
      const bool kept = std::find(c.kept.begin(), c.kept.end(), p) != c.kept.end();
      // The condition groups as (c.all || kept): the session's bank is expected for a full save or
      // for a kept program, and IN's program otherwise.
      const Bank& expected = c.all || kept ? session.bank() : in_bank();
      EXPECT_EQ(copy_of(written[p]), copy_of(expected[p])) << c.line << ": program " << p;
    }
    // Asking for a save only yields the Write. The result line and the record come after the
    // caller reports how the write went.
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
  // The default file has been written once in this session, so both forms now demand a name, and
  // the message quotes the form that was typed.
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
  // The outcome says that the file exists already. Status 1 marks a write that failed, as for a
  // failed send, where a mistyped line gives 2.
  const Actions refused = script.written(evolve::Written::Exists);
  EXPECT_NE(texts(refused, Kind::Warn).find("'save all FILE'"), std::string::npos);
  ASSERT_NE(find(refused, Kind::End), nullptr);
  EXPECT_EQ(find(refused, Kind::End)->status, 1);
}

// Steps of a session for the quit cases: a command line, or how the send
// or the write before went.
void take_steps(Session& session, const std::vector<std::string>& steps) {
  // The words in angle brackets report an outcome to the engine; anything else goes in as a
  // command. The actions are thrown away, so a step that is refused by mistake goes unnoticed here
  // and shows only in the checks that follow.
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
  // A cut send outweighs what arrived before it, so only its warning is given. "save all" counts
  // as saving the kept programs. After a save, keeping one more makes all the kept count as
  // unsaved again, 5 and 6, and so does replacing program 5. The advice then changes to 'save
  // FILE', because the default file is already written.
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
      // The first quit at a prompt warns and asks without ending. The second must end with status
      // 0 and not repeat the warnings.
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
      // The end of the input gives the same warnings without the question, since nobody is left to
      // answer it.
      EXPECT_EQ(texts(session.finish(), Kind::Warn), c.told) << where << ": at the end of the input";
    }
  }
}

// A program kept since the last send of the bank is on the instrument as
// it was: a play of it says so, until a send of the bank reaches it.
TEST(EvolvePlay, AProgramKeptButNotSentIsSaid) {
  const std::string unsent =
      "The instrument holds program 20 as it was until the next send: 'send' sends it what was kept.\n";
  struct UnsentCase {
    std::vector<std::string> steps;
    const char* line;
    std::string warned;
  };
  // In the second row 20 and 21 are both unsent, but only 20 is played and so only 20 is
  // mentioned. Once a later send of the bank has arrived the warning is gone, whether it came from
  // "send" or from a pick. After a cut send or a restore the wider warning about the whole bank
  // takes the place of the one about program 20.
  const UnsentCase cases[] = {
      {{"<sent>", "keep 90 20"}, "play 20", unsent},
      {{"<sent>", "keep 90 20", "keep 91 21"}, "compare 20 22", unsent},
      {{"<sent>", "keep 90 20"}, "play 21", ""},
      {{"<sent>", "keep 90 20", "send", "<sent>"}, "play 20", ""},
      {{"<sent>", "keep 90 20", "send", "<cut>"}, "play 20", "The instrument may not hold generation 1: 'send' sends it.\n"},
      {{"<sent>", "keep 90 20", "pick 85", "<sent>"}, "play 20", ""},
      {{"<sent>", "keep 90 20", "restore", "<sent>"}, "play 20",
       "The instrument holds IN's programs ('restore'): 'send' sends it generation 1.\n"},
  };
  for (const UnsentCase& c : cases) {
    Settings s = settings();
    s.script = false;
    Session session(s, in_image(), in_bank());
    session.start();
    take_steps(session, c.steps);
    EXPECT_EQ(texts(session.command(c.line), Kind::Warn), c.warned) << c.steps.back() << ", " << c.line;
  }
}

// Settings that cannot make a session are a usage fault, said in full.
TEST(EvolveSettings, RefusedBeforeASessionStarts) {
  struct SettingsCase {
    int model, first, last;
    std::vector<int> models;
    const char* keep;
    const char* says;  // "": a session
  };
  // The rows sit on the limits: model 84 is refused and 83 accepted beside candidates from 84 on,
  // and 98 to 99 is accepted as the smallest generation while 99 alone is not. Keeping
  // "effects,tone" leaves no gene free, but "effects,tone1" still leaves some. With several models
  // each of them has to lie outside the candidates.
  const SettingsCase cases[] = {
      {90, 84, 99, {}, "", "the model 90 lies among the candidates 84 to 99"},
      {84, 84, 99, {}, "", "the model 84 lies among the candidates 84 to 99"},
      {3, 50, 40, {}, "", "--start 50 is above --end 40"},
      {3, 99, 99, {}, "", "--start 99 --end 99: a generation is two candidates at least, to choose between"},
      {3, 98, 99, {}, "", ""},
      {3, 84, 99, {}, "effects,tone", "--keep keeps every gene: no candidate could differ"},
      {3, 84, 99, {}, "effect1,effect2,tone", "--keep keeps every gene: no candidate could differ"},
      {3, 84, 99, {}, "effects,tone1", ""},
      {83, 84, 99, {}, "", ""},
      {3, 84, 99, {3, 90}, "", "--models: program 90 lies among the candidates 84 to 99"},
      {3, 84, 99, {3, 5, 83}, "", ""},
  };
  for (const SettingsCase& c : cases) {
    Settings s = settings(c.model, c.first, c.last);
    s.models = c.models;
    if (*c.keep != '\0') s.keep = *parse_genes(c.keep);
    const Status status = evolve::check(s);
    if (*c.says == '\0') {
      EXPECT_TRUE(status) << c.model << ": " << status.error();
    } else {
      // The message may be read only when the check has failed, so this must stop the test before
      // the lines below ask for the error.
      ASSERT_FALSE(status) << c.says;
      EXPECT_EQ(status.error(), c.says);
      EXPECT_EQ(status.fault().kind, FaultKind::Usage) << c.says;
    }
  }
}

}  // namespace
