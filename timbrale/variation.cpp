/*
 * Makes new programs out of existing ones gene by gene and fills ranges of a bank with them. Each
 * builder starts from a copy of its first program and overwrites gene bytes alone, so the name
 * stays until give_numbered_name replaces it. generate_range and cross_range give every place its
 * own Engine and the next link of a seed chain, then pass the model or the crossed child through
 * varied, which retypes, draws and then mutates or nudges. The order of the draws is part of the
 * result: adding, dropping or moving one changes the programs a seed gives. morph_range takes no
 * draws.
 */
#include "timbrale/variation.h"

#include <algorithm>
#include <cstdlib>

#include "timbrale/generator.h"

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;
constexpr int kNameKept = 7;  // name bytes a numbered name keeps from the model

// The tone value a take moves m to: toward d by strength percent of the way,
// rounded up to a whole step.
std::int8_t toward(int m, int d, int strength) {
  const int distance = std::abs(d - m);
  // Adding kFullStrength - 1 rounds the division up: from 50 toward 53 at strength 10 it is (30 +
  // 99) / 100 = 1, giving 51. Equal values give step 0, and strength 100 lands exactly on d.
  const int step = (distance * strength + kFullStrength - 1) / kFullStrength;
  return static_cast<std::int8_t>(d < m ? m - step : m + step);
}

void copy_gene(Program& to, ProgramView from, int g) {
  const GeneBytes positions = gene_bytes(g);
  for (int k = 0; k < positions.count; ++k) to[positions.byte[k]] = from[positions.byte[k]];
}

// x must be a place in the bank; the range functions cut their bounds before they call this.
void store(Bank& bank, int x, const Program& program) {
  std::copy(program.begin(), program.end(), bank[x]);
}

}  // namespace

Engine Engine::for_program(std::uint32_t run_seed, int program) {
  // The seed fills the upper half and the program number the lower, so no two pairs start from the
  // same state. The cast to 32 bits keeps a negative number from spilling into the seed's half.
  return Engine((static_cast<std::uint64_t>(run_seed) << 32) | static_cast<std::uint32_t>(program));
}

std::uint64_t Engine::next() {
  // Only this addition changes the state, wrapping at 2^64; the mixing works on a copy.
  state_ += kGolden;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

std::uint32_t Engine::below(std::uint32_t n) {
  // Returns without a draw, so the engine does not advance when there is nothing to choose.
  if (n <= 1) return 0;
  const std::uint64_t bound = n;
  // The values left from here up are a whole multiple of n, so no remainder is favoured. For n =
  // 10 this is 6: draws 0 to 5 are repeated.
  const std::uint64_t reject_below = (0 - bound) % bound;  // 2^64 mod n
  for (;;) {
    const std::uint64_t x = next();
    if (x >= reject_below) return static_cast<std::uint32_t>(x % bound);
  }
}

Program mutated(ProgramView base, ProgramView drawn, int strength, const GeneSet& keep, Engine& engine) {
  Program out = copy_of(base);
  for (int g = 0; g < kGenes; ++g) {
    // Drawn before keep is looked at; a test placed above would shift the draws of all later
    // genes. Strength 0 never takes and 100 always does.
    const bool takes = static_cast<int>(engine.below(kFullStrength)) < strength;
    if (!takes || keep[g]) continue;
    const Gene& gene = genes()[g];
    if (gene.kind == GeneKind::Effect) {
      copy_gene(out, drawn, g);
    } else {
      const int y = gene.first_byte;
      out[y] = toward(base[y], drawn[y], strength);
    }
  }
  return out;
}

namespace {

// The largest step of a nudge at strength over n values.
int reach(int strength, int n) {
  // Adding 9999 rounds up: strength 1 over 100 values gives 39999 / 10000 = 3. At high strengths
  // the result exceeds n, and step cuts it to the room there is.
  return std::max(1, (strength * n * kReach + 9999) / 10000);
}

// v moved by 1 to `most` steps up or down, each value within 0 to n - 1 as
// likely; a v outside them takes any of them.
std::int8_t step(int v, int n, int most, Engine& engine) {
  if (v < 0 || v >= n) return static_cast<std::int8_t>(engine.below(static_cast<std::uint32_t>(n)));
  // The moves down and up share one draw. With v = 2, n = 100 and most = 3 there are 2 down and 3
  // up: k = 0 and 1 give 1 and 0, k = 2 to 4 give 3 to 5. v itself never comes out, except when
  // there is no other value to move to.
  const int down = std::min(most, v);
  const int up = std::min(most, n - 1 - v);
  if (down + up == 0) return static_cast<std::int8_t>(v);
  const int k = static_cast<int>(engine.below(static_cast<std::uint32_t>(down + up)));
  return static_cast<std::int8_t>(k < down ? v - 1 - k : v + 1 + (k - down));
}

void nudge_tone(Program& out, const Gene& gene, int strength, Engine& engine) {
  constexpr int kToneValues = 100;
  out[gene.first_byte] = step(out[gene.first_byte], kToneValues, reach(strength, kToneValues), engine);
}

void nudge_effect(Program& out, const Gene& gene, int strength, Engine& engine) {
  const int type = out[gene.first_byte];
  // Capped at full strength, so from strength 50 on the effects' steps grow no further.
  const int effect_strength = std::min(kFullStrength, kEffectStepFactor * strength);
  for (int k = 0; k < kEffectParameters; ++k) {
    const int y = gene.parameters + k;
    // Parameters the type does not draw have no values to step over and keep their bytes.
    const int n = effect_parameter_values(type, y);
    if (n > 0) out[y] = step(out[y], n, reach(effect_strength, n), engine);
  }
}

// The percent chance that a gene changes in a nudge at strength.
int change_chance(int strength) {
  // Strength 20 gives 20, 40 gives 30 and 100 gives 60; the halving rounds down, so 21 still gives
  // 20.
  return strength <= kFewGenes ? strength : kFewGenes + (strength - kFewGenes) / 2;
}

// The genes' bytes of `from` copied to `to` where take says.
void copy_genes(Program& to, ProgramView from, const GeneSet& take) {
  for (int g = 0; g < kGenes; ++g)
    if (take[g]) copy_gene(to, from, g);
}

// An effect counts as changed when any of its bytes differ, including a parameter its type does
// not draw.
bool same_gene(ProgramView a, ProgramView b, int g) {
  const GeneBytes positions = gene_bytes(g);
  for (int k = 0; k < positions.count; ++k)
    if (a[positions.byte[k]] != b[positions.byte[k]]) return false;
  return true;
}

std::int8_t halfway(int from, int to) {
  // The division drops the fraction toward zero, so the order of the arguments matters: 10 to 13
  // gives 11, but 13 to 10 gives 12.
  return static_cast<std::int8_t>(from + (to - from) / 2);
}

}  // namespace

Program nudged(ProgramView base, ProgramView drawn, int strength, const GeneSet& keep, Engine& engine,
               bool drawn_tones) {
  Program out = copy_of(base);
  const int new_type = std::min(strength, drawn_tones ? kDrawnChance : kNewTypeChance);
  const int chance = change_chance(strength);
  for (int g = 0; g < kGenes; ++g) {
    const bool takes = static_cast<int>(engine.below(kFullStrength)) < chance;
    // How many numbers a gene uses depends on its kind and type. Taking them from an engine of its
    // own leaves the shared one in the same place for the next gene.
    Engine own(engine.next());
    if (keep[g]) continue;
    const Gene& gene = genes()[g];
    if (gene.kind == GeneKind::Tone) {
      // Without drawn_tones the test stops before it draws, so the gene's first number goes to the
      // step.
      if (drawn_tones && static_cast<int>(own.below(kFullStrength)) < new_type)
        out[gene.first_byte] = drawn[gene.first_byte];
      else if (takes)
        nudge_tone(out, gene, strength, own);
    } else if (static_cast<int>(own.below(kFullStrength)) < new_type) {
      copy_gene(out, drawn, g);
    } else if (takes) {
      nudge_effect(out, gene, strength, own);
    }
  }
  return out;
}

namespace {

// The setting of the drawn-th parameter a type draws (0 for the first), of n values.
int retype_setting(RetypeSettings settings, int drawn, int n) {
  if (settings == RetypeSettings::Middle) return (n - 1) / 2;
  // Even turns are low with LowFirst and high with HighFirst. For n = 32 low is 7 and high is 31 -
  // 7 = 24; for n = 1 every setting is 0.
  const bool low = (drawn % 2 == 0) == (settings == RetypeSettings::LowFirst);
  return low ? (n - 1) / 4 : n - 1 - (n - 1) / 4;
}

}  // namespace

Program retyped(ProgramView base, int type, const GeneSet& keep, RetypeSettings settings) {
  Program out = copy_of(base);
  for (int g = 0; g < kGenes; ++g) {
    const Gene& gene = genes()[g];
    if (gene.kind != GeneKind::Effect || keep[g]) continue;
    out[gene.first_byte] = static_cast<std::int8_t>(type);
    int drawn = 0;
    for (int k = 0; k < kEffectParameters; ++k) {
      const int y = gene.parameters + k;
      const int n = effect_parameter_values(type, y);
      // drawn advances only for parameters the type draws, so low and high alternate without gaps.
      // The others keep base's bytes.
      if (n > 0) out[y] = static_cast<std::int8_t>(retype_setting(settings, drawn++, n));
    }
  }
  return out;
}

Program merged(ProgramView m, ProgramView n, ProgramView base, const GeneSet& keep) {
  GeneSet take;
  // Decided for whole genes: if m and n changed different parameters of one effect, m's effect
  // stands and n's change is dropped.
  for (int g = 0; g < kGenes; ++g) take[g] = !keep[g] && same_gene(m, base, g) && !same_gene(n, base, g);
  Program out = copy_of(m);
  copy_genes(out, n, take);
  return out;
}

Program blended(ProgramView m, ProgramView n, const GeneSet& keep) {
  Program out = copy_of(m);
  for (int g = 0; g < kGenes; ++g) {
    if (keep[g]) continue;
    const Gene& gene = genes()[g];
    if (gene.kind == GeneKind::Tone) {
      out[gene.first_byte] = halfway(m[gene.first_byte], n[gene.first_byte]);
      continue;
    }
    const int type = m[gene.first_byte];
    // A parameter's values depend on the type, so between two types there is no halfway and m's
    // effect stays whole.
    if (type != n[gene.first_byte]) continue;
    for (int k = 0; k < kEffectParameters; ++k) {
      const int y = gene.parameters + k;
      if (effect_parameter_values(type, y) > 0) out[y] = halfway(m[y], n[y]);
    }
  }
  return out;
}

namespace {

// A variation of model as generate makes one: retyped first when the
// steering says so, then mutated toward, or nudged with, the program the
// generator draws from that base with the program's seed.
// The engine that picks a program's sources: its own, seeded from the
// program's seed, so that the mutation draws as it would from the generator.
constexpr std::uint64_t kSourcesSalt = 0xD1B54A32D192ED03u;

// At strength 0 both mutated and nudged return base as it is, since no draw is below 0. That is
// how a cross without a strength keeps its child.
Program varied(ProgramView model, std::int16_t program_seed, const Steering& steering, Engine& engine) {
  const Program base = steering.retype < 0 ? copy_of(model)
                                           : retyped(model, steering.retype, steering.keep, steering.retype_settings);
  // An engine apart from the caller's, so choosing sources does not move the draws that follow.
  // The cast keeps a negative seed from setting the upper bits.
  Engine picks(kSourcesSalt ^ static_cast<std::uint16_t>(program_seed));
  const Program drawn = steering.sources.empty() ? generated_program(base, program_seed)
                                                 : drawn_from(base, steering.sources, picks);
  if (steering.nudge)
    return nudged(base, drawn, steering.strength, steering.keep, engine, !steering.sources.empty());
  return mutated(base, drawn, steering.strength, steering.keep, engine);
}

}  // namespace

Program drawn_from(ProgramView base, std::span<const Program> sources, Engine& engine) {
  Program drawn = copy_of(base);
  for (int g = 0; g < kGenes; ++g) {
    // sources must hold at least one program, which varied checks before it calls.
    const Program& source = sources[engine.below(static_cast<std::uint32_t>(sources.size()))];
    copy_gene(drawn, source, g);
  }
  return drawn;
}

Program crossed(ProgramView m, ProgramView n, int bias, const GeneSet& keep, Engine& engine) {
  Program child = copy_of(m);
  for (int g = 0; g < kGenes; ++g) {
    // Bias 0 gives m and bias 100 gives n in every free gene, whatever is drawn; run_draws relies
    // on this.
    const bool from_n = static_cast<int>(engine.below(kFullStrength)) < bias;
    if (from_n && !keep[g]) copy_gene(child, n, g);
  }
  return child;
}

void give_numbered_name(Program& program, ProgramView from, int number) {
  std::copy_n(from.begin(), kNameKept, program.begin());
  // The remainder of a negative number is negative in C++, so 100 is added: -3 becomes 97, while 7
  // is written as 07 and 123 as 23.
  const int two_digits = ((number % 100) + 100) % 100;
  program[kNameKept] = ' ';
  program[kNameKept + 1] = static_cast<std::int8_t>('0' + two_digits / 10);
  program[kNameKept + 2] = static_cast<std::int8_t>('0' + two_digits % 10);
}

bool draws_program(const Steering& steering) {
  return steering.strength > 0 && !steering.keep.all();
}

bool run_draws(const Steering& steering, const Crossing* crossing) {
  // With every gene kept, neither crossing nor steering can change a gene, so the seed does not
  // matter.
  if (steering.keep.all()) return false;
  if (draws_program(steering)) return true;
  constexpr int kEveryGene = 100;  // the bias at which every gene comes from the mate
  return crossing != nullptr && crossing->kind == Crossing::Kind::Genes && crossing->bias > 0 &&
         crossing->bias < kEveryGene;
}

bool same_genes(ProgramView a, ProgramView b) {
  for (int g = 0; g < kGenes; ++g)
    if (!same_gene(a, b, g)) return false;
  return true;
}

void generate_range(Bank& bank, int model_program, int first, int last, std::time_t clock,
                    const Steering& steering) {
  if (model_program < 0 || model_program >= kPrograms) return;
  // Copied before the loop, since the range may include the model's own place and would overwrite
  // it.
  const Program from = copy_of(bank[model_program]);
  std::int16_t chain = 0;
  for (int x = std::max(first, 0); x <= std::min(last, kPrograms - 1); ++x) {
    // The chain starts at the first place written, not at place 0, so the seed at x depends on
    // where the range begins, while the engine depends only on the clock and x.
    chain = chained_seed(chain, clock);
    Engine engine = Engine::for_program(static_cast<std::uint32_t>(clock), x);
    Program program = varied(from, chain, steering, engine);
    // After varied, whose result still carries the model's name.
    if (steering.numbered) give_numbered_name(program, from, x);
    store(bank, x, program);
  }
}

namespace {

Program crossed_as(const Crossing& crossing, ProgramView m, ProgramView n, const GeneSet& keep,
                   Engine& engine) {
  switch (crossing.kind) {
    case Crossing::Kind::Merge: {
      const Program two = merged(m, n, crossing.base, keep);
      // The third parent joins last, so a gene that m or n already changed stays theirs.
      return crossing.third ? merged(two, *crossing.third, crossing.base, keep) : two;
    }
    case Crossing::Kind::Blend:
      return blended(m, n, keep);
    case Crossing::Kind::Genes:
      break;
  }
  return crossed(m, n, crossing.bias, keep, engine);
}

}  // namespace

void cross_range(Bank& bank, ProgramView m, ProgramView n, int first, int last, std::time_t clock,
                 const Crossing& crossing, const Steering& steering) {
  const Program mother = copy_of(m);
  const Program mate = copy_of(n);
  std::int16_t chain = 0;
  for (int x = std::max(first, 0); x <= std::min(last, kPrograms - 1); ++x) {
    chain = chained_seed(chain, clock);
    Engine engine = Engine::for_program(static_cast<std::uint32_t>(clock), x);
    // Crossing and steering share one engine, so the draws in varied follow those of crossed; a
    // merge or a blend takes none and leaves it at its start.
    const Program child = crossed_as(crossing, mother, mate, steering.keep, engine);
    Program program = varied(child, chain, steering, engine);
    if (steering.numbered) give_numbered_name(program, mother, x);
    store(bank, x, program);
  }
}

namespace {

// a + (b - a) step / steps, rounded to the nearest, a half away from zero.
int between(int a, int b, int step, int steps) {
  // Doubling lets the half be added in whole numbers: from 0 to 5 at step 1 of 2 this is 10, and
  // (10 + 2) / 4 gives 3 for 2.5. Negative values are rounded by size and then negated, because
  // division cuts toward zero: 0 to -5 gives -3.
  const long twice = 2L * (static_cast<long>(a) * steps + static_cast<long>(b - a) * step);
  const long rounded = twice >= 0 ? (twice + steps) / (2L * steps) : -((-twice + steps) / (2L * steps));
  return static_cast<int>(rounded);
}

}  // namespace

Program morphed(ProgramView a, ProgramView b, int step, int steps) {
  Program out = copy_of(a);
  // Compared without a division; exactly halfway, at step 2 of 4, the type is already b's.
  const bool past_half = 2 * step >= steps;
  for (int g = 0; g < kGenes; ++g) {
    const Gene& gene = genes()[g];
    if (gene.kind == GeneKind::Tone) {
      out[gene.first_byte] = static_cast<std::int8_t>(between(a[gene.first_byte], b[gene.first_byte], step, steps));
      continue;
    }
    const int type = past_half ? b[gene.first_byte] : a[gene.first_byte];
    out[gene.first_byte] = static_cast<std::int8_t>(type);
    for (int k = 0; k < kEffectParameters; ++k) {
      const int y = gene.parameters + k;
      int value = between(a[y], b[y], step, steps);
      // The mixed value may come from parameters of two types with different ranges: with n = 8, a
      // 50 becomes 7. Where the type draws nothing, the value stays as mixed.
      if (const int n = effect_parameter_values(type, y); n > 0) value = std::clamp(value, 0, n - 1);
      out[y] = static_cast<std::int8_t>(value);
    }
  }
  return out;
}

void morph_range(Bank& bank, ProgramView a, ProgramView b, int first, int last) {
  const Program from = copy_of(a);
  const Program to = copy_of(b);
  const int low = std::max(first, 0);
  const int high = std::min(last, kPrograms - 1);
  // One more than the number of places: for 10 to 12 it is 4, so the programs lie at 1/4, 2/4 and
  // 3/4. The cut bounds count here, so a range reaching past the bank is spread over the places
  // that exist.
  const int steps = high - low + 2;
  for (int x = low; x <= high; ++x) {
    Program program = morphed(from, to, x - low + 1, steps);
    give_numbered_name(program, from, x);
    store(bank, x, program);
  }
}
