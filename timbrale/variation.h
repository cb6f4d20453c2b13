// Steered variations of programs, beside the generator: a fixed random
// engine, mutation at a strength, crossing of two programs, numbered names,
// and the runs of `generate` and `cross` built from them. No state, no I/O:
// the same arguments give the same programs on every machine and compiler.
//
// Strength W (1 to 100). For each program the generator first makes its
// program exactly as a run does (the drawn program); then, gene by gene in
// the table's order, the engine draws a number from 0 to 99 and the gene
// takes the drawn values when that number is below W, so with p(W) = W/100.
// An effect that takes gets the drawn type and parameters; a tone byte that
// takes moves from the model's value m toward the drawn value d by the
// fraction f(W) = W/100 of the way, rounded up to a whole step:
//   m + sign(d - m) * ceil(|d - m| * W / 100)
// so a tone byte that takes and whose drawn value differs always moves.
// p(100) = f(100) = 1: strength 100 is the drawn program itself. Every gene
// takes its draw even when it is kept, so keeping a gene leaves the others
// as they would be.
//
// Cross with bias P (0 to 100): the child starts as a copy of m (the name and
// every copied byte included); gene by gene the engine draws 0 to 99 and the
// gene comes whole from n when that is below P; kept genes stay m's.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>

#include "timbrale/bank.h"
#include "timbrale/genes.h"

constexpr int kFullStrength = 100;
constexpr int kEvenBias = 50;

// splitmix64: a 64-bit counter stepped by 0x9E3779B97F4A7C15 and mixed, with
// its own mapping to a range, so that nothing depends on the standard
// library's engines or distributions.
class Engine {
 public:
  explicit Engine(std::uint64_t state) : state_(state) {}
  // The engine of one program of a run: state = run_seed * 2^32 + program.
  static Engine for_program(std::uint32_t run_seed, int program);

  std::uint64_t next();
  // 0 to n - 1 (n at least 1), each equally likely: draws below 2^64 mod n
  // are drawn again, and the remainder modulo n is taken.
  std::uint32_t below(std::uint32_t n);

 private:
  std::uint64_t state_;
};

// base with each gene that takes at strength taking drawn's values, as
// described above; kept genes keep base's bytes.
Program mutated(ProgramView base, ProgramView drawn, int strength, const GeneSet& keep, Engine& engine);

// Nudge at strength W (1 to 100): a variation around base's own values,
// where mutated moves toward a drawn program. Gene by gene in the table's
// order the engine draws a number from 0 to 99, the gene changes when it is
// below c(W), and a number that seeds the gene's own engine, so that a kept
// gene leaves the others as they would be:
//   a tone byte moves up or down by 1 to r(W, 100) steps, each value within
//   0 to 99 as likely (a byte outside 0 to 99 takes any of them);
//   an effect first takes drawn's type and parameters whole with the chance
//   min(W, kNewTypeChance) % (min(W, kDrawnChance) % when drawn's genes come
//   from programs of the bank, which are likelier to be near), whether or
//   not it changes otherwise, so that types go on being tried while the
//   steps grow small; else, when it
//   changes, each parameter its type draws moves as a tone byte does within
//   that type's values 0 to n - 1, by 1 to r(min(kEffectStepFactor W, 100), n).
// r(W, n) = ceil(W * n * kReach / 10000), at least 1, so a step reaches up
// to three times W % of the values either way (all of them from W 34 on):
// a low strength changes few genes, yet each by a step that can be heard.
// c(W) = W up to kFewGenes, then kFewGenes + (W - kFewGenes) / 2: a
// stronger nudge takes larger steps rather than changing many more genes
// at once, since each further gene changed at random makes it less likely
// that the whole comes nearer to a sound (60 % of the genes at 100).
// An effect's parameters step at twice the strength: they are each worth
// less of a sound than a tone byte per step, so the same strength would
// leave them far behind the tones.
constexpr int kReach = 300;
constexpr int kNewTypeChance = 3;
constexpr int kDrawnChance = 10;
constexpr int kFewGenes = 20;
constexpr int kEffectStepFactor = 2;
// With drawn_tones (drawn's genes come from programs of the bank), a tone
// byte too first takes drawn's value with the chance min(W, kDrawnChance) %.
Program nudged(ProgramView base, ProgramView drawn, int strength, const GeneSet& keep, Engine& engine,
               bool drawn_tones = false);

// Where a retype sets the parameters its new type draws, over each one's
// values 0 to n - 1: at the middle, (n - 1) / 2; or by turns low, at
// (n - 1) / 4, and high, at n - 1 - (n - 1) / 4, the first of them low or
// high. A type whose right settings lie far from the middle is heard as
// nearer at the quarters.
enum class RetypeSettings { Middle, LowFirst, HighFirst };

// base with every effect gene that keep leaves free of type `type` (0 to
// kEffectTypes - 1) and each parameter that type draws at the settings;
// every other byte is base's. A new effect heard at plain settings: what is
// tried is the type.
Program retyped(ProgramView base, int type, const GeneSet& keep,
                RetypeSettings settings = RetypeSettings::Middle);

// m with each gene in which n differs from base while m does not taken
// whole from n: two variations of base with their changes joined. Kept
// genes stay m's. Merged again with a third variation, the result joins
// what each of the three changed, the earlier one's where two changed a gene.
Program merged(ProgramView m, ProgramView n, ProgramView base, const GeneSet& keep);

// m with each tone byte halfway to n's, m + (n - m) / 2 (rounded toward
// m), and, where an effect has the same type in both, each parameter its
// type draws halfway likewise; other genes and kept genes stay m's.
Program blended(ProgramView m, ProgramView n, const GeneSet& keep);

// A drawn program from programs the user has instead of the generator's
// draws: base with every gene whole from one of sources (an effect with its
// type and eight parameters), the source chosen by the engine gene by gene
// in the table's order. sources must not be empty.
Program drawn_from(ProgramView base, std::span<const Program> sources, Engine& engine);

// A child of m and n, each gene whole from n with probability bias %.
Program crossed(ProgramView m, ProgramView n, int bias, const GeneSet& keep, Engine& engine);

// A sound on the way from program a to program b, at t = step / steps
// (0 < step < steps): each tone byte and each effect parameter byte
// a + t (b - a), rounded to the nearest whole value (a half away from
// zero), then brought into 0 to n - 1 where the effect's type at t draws n
// values for it; each effect's type a's while t < 1/2, else b's; every
// other byte, the name included, a's. No draws: the same a, b and t give
// the same program.
Program morphed(ProgramView a, ProgramView b, int step, int steps);

// morph: the n programs first to last of bank (cut to 0 to 99) on the way
// from a to b, program k of them (0 to n - 1) at t = (k + 1) / (n + 1), so
// that neither end repeats a or b, each named by a's name and its own
// number as numbered names are. a and b are copied first, so they may be
// rows of bank.
void morph_range(Bank& bank, ProgramView a, ProgramView b, int first, int last);

// How cross makes a child of m and n before it is steered: each gene from
// either at the bias (crossed), n's changes from base joined to m's
// (merged), or halfway between them (blended).
struct Crossing {
  enum class Kind { Genes, Merge, Blend };
  Kind kind = Kind::Genes;
  int bias = kEvenBias;
  Program base{};
  // A merge's third parent, whose changes from base join as well.
  std::optional<Program> third{};
};

// Bytes 0 to 9 of program: the first 7 name bytes of from, a blank, and
// number (0 to 99) in two digits.
void give_numbered_name(Program& program, ProgramView from, int number);

// How a run's programs are steered.
struct Steering {
  int strength = kFullStrength;  // 0 to 100; 0 changes nothing
  GeneSet keep;                  // genes that keep the model's bytes
  bool numbered = false;         // numbered names instead of the model's
  bool nudge = false;            // nudged at the strength instead of mutated toward the drawn program
  int retype = -1;               // 0 to 32: each program first retyped to it (retyped); -1: not
  RetypeSettings retype_settings = RetypeSettings::Middle;
  // The programs the drawn program's genes come from (drawn_from) instead
  // of the generator's draws; none: the generator's.
  std::span<const Program> sources{};
};

// Whether a run uses the program it draws (the generator's, or one drawn
// from its sources): a mutation or a nudge at a strength above 0, with a
// gene that keep leaves free.
bool draws_program(const Steering& steering);

// Whether the programs of a run depend on its seed: it draws its program,
// or it crosses genes at a bias above 0 and below 100 with a gene left
// free (crossing null: a run of generate). A run that draws nothing makes
// one program in every place, but for numbered names.
bool run_draws(const Steering& steering, const Crossing* crossing = nullptr);

// Whether a and b hold the same bytes in every gene: the same sound but
// for the bytes the generator copies, the name among them.
bool same_genes(ProgramView a, ProgramView b);

// generate: programs first to last of bank (cut to 0 to 99) from program
// model_program of bank as it was (retyped first with a retype), with the
// seed chain of a run whose clock reads `clock`, each mutated at the
// strength by Engine::for_program(clock, x); at strength 0 each stays the
// model (retyped).
// With the default Steering these are the full-screen program's programs.
void generate_range(Bank& bank, int model_program, int first, int last, std::time_t clock,
                    const Steering& steering);

// cross: programs first to last of bank, each crossed(m, n, bias, keep) by
// Engine::for_program(clock, x) (or merged or blended as crossing says),
// then mutated at the strength by the same
// engine, its drawn program from the seed chain as in generate_range; at
// strength 0 (cross without --strength) the child stays as crossed.
// Numbered names take m's name. m and n are copied first, so they may be
// rows of bank.
void cross_range(Bank& bank, ProgramView m, ProgramView n, int first, int last, std::time_t clock,
                 const Crossing& crossing, const Steering& steering);
