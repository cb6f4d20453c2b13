#include "timbrale/distance.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "timbrale/generator.h"
#include "timbrale/genes.h"

namespace {

constexpr int kEffects = 2;  // effect1 and effect2, genes 0 and 1
constexpr int kToneGenes = kGenes - kEffects;
// Bytes 10 to 123 outside the genes: all but the two types, their sixteen
// parameters and the sixteen tone bytes.
constexpr int kOtherBytes = kProgramBytes - kNameBytes - kEffects * kMaxGeneBytes - kToneGenes;

// The mean |a - b| of two uniform draws over 0 to n - 1.
double mean_random_distance(int n) {
  // For n = 2 the four pairs differ by 0, 1, 1 and 0, and the formula gives 3 / 6 = 0.5.
  return (static_cast<double>(n) * n - 1.0) / (3.0 * n);
}

// What one effect type draws of one effect: the parameter bytes, and the
// mean distance of two random sets of them.
struct TypeScale {
  std::array<std::uint8_t, kEffectParameters> bytes{};
  int count = 0;
  double random_sum = 0;
};

// Which byte belongs to which gene, worked out once.
struct Tables {
  TypeScale scale[kEffects][kEffectTypes];
  std::array<std::uint8_t, kToneGenes> tone_bytes{};    // in the genes' order
  std::array<std::uint8_t, kOtherBytes> other_bytes{};  // in byte order
};

Tables make_tables() {
  Tables t;
  for (int e = 0; e < kEffects; ++e) {
    const Gene& gene = genes()[e];
    for (int type = 0; type < kEffectTypes; ++type) {
      TypeScale& s = t.scale[e][type];
      // In the order of the parameters, so that the sum is the same double
      // as one made parameter by parameter.
      for (int k = 0; k < kEffectParameters; ++k) {
        const int y = gene.parameters + k;
        const int n = effect_parameter_values(type, y);
        if (n == 0) continue;
        s.bytes[static_cast<std::size_t>(s.count++)] = static_cast<std::uint8_t>(y);
        s.random_sum += mean_random_distance(n);
      }
    }
  }
  for (int g = kEffects; g < kGenes; ++g)
    t.tone_bytes[static_cast<std::size_t>(g - kEffects)] = genes()[g].first_byte;
  std::size_t other = 0;
  for (int y = kNameBytes; y < kProgramBytes; ++y)
    if (!gene_of_byte(y) && other < t.other_bytes.size())
      t.other_bytes[other++] = static_cast<std::uint8_t>(y);
  return t;
}

const Tables& tables() {
  static const Tables t = make_tables();
  return t;
}

double effect_distance(ProgramView a, ProgramView b, int e) {
  const int type_byte = genes()[static_cast<std::size_t>(e)].first_byte;
  const int type = a[static_cast<std::size_t>(type_byte)];
  if (type != b[static_cast<std::size_t>(type_byte)]) return kTypeDistance;
  // A type outside the table draws no parameters.
  if (type < 0 || type >= kEffectTypes) return 0.0;
  const TypeScale& s = tables().scale[e][type];
  int sum = 0;
  for (int k = 0; k < s.count; ++k) {
    const std::size_t y = s.bytes[static_cast<std::size_t>(k)];
    sum += std::abs(a[y] - b[y]);
  }
  return s.random_sum > 0 ? sum * kTypeDistance / s.random_sum : 0.0;
}

int byte_distance(ProgramView a, ProgramView b, std::size_t y) {
  return std::abs(a[y] - b[y]);
}

}  // namespace

double gene_distance(ProgramView a, ProgramView b, int g) {
  if (g < 0 || g >= kGenes) return 0.0;
  if (g < kEffects) return effect_distance(a, b, g);
  return byte_distance(a, b, genes()[static_cast<std::size_t>(g)].first_byte);
}

double program_distance(ProgramView a, ProgramView b) {
  double sum = 0;
  for (int g = 0; g < kGenes; ++g) sum += gene_distance(a, b, g);
  return sum;
}

double sound_distance(ProgramView a, ProgramView b) {
  const Tables& t = tables();
  // The genes in their order, then the other bytes in theirs: the same
  // additions, and so the same double, as program_distance's sum followed by
  // one byte at a time.
  double sum = 0;
  sum += effect_distance(a, b, 0);
  sum += effect_distance(a, b, 1);
  if (sum == std::floor(sum)) {
    // A whole number: every addition after it is exact, so one integer sum
    // makes the same double.
    int bytes = 0;
    for (const std::uint8_t y : t.tone_bytes) bytes += byte_distance(a, b, y);
    for (const std::uint8_t y : t.other_bytes) bytes += byte_distance(a, b, y);
    return sum + bytes;
  }
  for (const std::uint8_t y : t.tone_bytes) sum += byte_distance(a, b, y);
  for (const std::uint8_t y : t.other_bytes) sum += byte_distance(a, b, y);
  return sum;
}

SoundSketch sound_sketch(ProgramView program) {
  const Tables& t = tables();
  SoundSketch sketch{};
  // The bytes dealt to the blocks in turn, so that each block holds tone
  // bytes, which set variations of one model apart, and other bytes.
  for (std::size_t k = 0; k < t.tone_bytes.size(); ++k)
    sketch.sums[k % kSketchSums] += program[t.tone_bytes[k]];
  for (std::size_t k = 0; k < t.other_bytes.size(); ++k)
    sketch.sums[k % kSketchSums] += program[t.other_bytes[k]];
  for (std::size_t e = 0; e < kEffects; ++e) sketch.types[e] = program[genes()[e].first_byte];
  return sketch;
}

int sketch_distance(const SoundSketch& a, const SoundSketch& b) {
  // |a - b| summed over a block is at least the difference of the block's
  // sums; a type that differs costs its effect exactly kTypeDistance, and
  // the rest of sound_distance adds nothing negative.
  constexpr int kType = static_cast<int>(kTypeDistance);
  static_assert(kType == kTypeDistance, "the bound is a whole number");
  int bound = 0;
  for (int k = 0; k < kSketchSums; ++k) bound += std::abs(a.sums[k] - b.sums[k]);
  for (int e = 0; e < kEffects; ++e)
    if (a.types[e] != b.types[e]) bound += kType;
  return bound;
}

int sound_distance_bound(ProgramView a, ProgramView b) {
  // Every byte from 10 on, side by side (which the compiler does many at a
  // time), less the effects' bytes.
  int bound = 0;
  for (std::size_t y = kNameBytes; y < kProgramBytes; ++y) bound += byte_distance(a, b, y);
  for (int e = 0; e < kEffects; ++e) {
    const GeneBytes bytes = gene_bytes(e);
    for (int k = 0; k < bytes.count; ++k) bound -= byte_distance(a, b, bytes.byte[k]);
  }
  constexpr int kType = static_cast<int>(kTypeDistance);
  for (int e = 0; e < kEffects; ++e) {
    const std::size_t y = genes()[static_cast<std::size_t>(e)].first_byte;
    if (a[y] != b[y]) bound += kType;
  }
  return bound;
}
