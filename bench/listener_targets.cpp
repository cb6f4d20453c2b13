// What is wanted: the hidden targets, each trial's from its model.
//
// Trial i climbs from model (37 i) mod 84 of the demo bank, outside the
// candidates' programs 84 to 99. Its target is
//   generated  program (53 i + 7) mod 100 of a plain full-strength generate
//              run of the model with seed 1000 + i: it shares every copied
//              byte with the model and every gene is a value the generator
//              draws;
//   bank       another program of the demo bank (0 to 83), as a user wants
//              a sound they know;
//   crossing   two such programs crossed, each gene whole from one or the
//              other;
//   near       the model with four tones and one effect changed: each tone
//              a new value 0 to 99, the effect a type and parameters drawn
//              as the generator draws them.
// A bank program's bytes may lie outside what its type draws, where no
// climb can reach them; unreachable() is how far that leaves the nearest
// program that can be reached, and "within 40" counts from there.
#include <algorithm>
#include <cstdlib>

#include "bench/listener.h"
#include "timbrale/distance.h"
#include "timbrale/generator.h"
#include "timbrale/variation.h"

namespace bench {

namespace {

constexpr int kFirstTone = 2;
constexpr int kNearTones = 4;
constexpr int kToneValues = 100;

int bank_program(int model, int index, int salt) {
  return (model + 1 + (index * 29 + salt) % (kModels - 1)) % kModels;
}

// The type and parameters of effect e drawn as the generator draws them: a
// type of 0 to 32, the model's where the generator never draws it, then
// each parameter that type draws over its values.
void draw_effect(Program& program, const Program& model, int e, Random& random) {
  const Gene& gene = genes()[static_cast<std::size_t>(e)];
  int type = random.below(kEffectTypes);
  if (is_model_only_type(type)) type = model[gene.first_byte];
  program[gene.first_byte] = static_cast<std::int8_t>(type);
  for (int k = 0; k < kEffectParameters; ++k) {
    const int y = gene.parameters + k;
    const int n = effect_parameter_values(type, y);
    program[y] = n > 0 ? static_cast<std::int8_t>(random.below(n)) : model[y];
  }
}

Program near_target(const Program& model, Random& random) {
  for (;;) {
    Program target = model;
    std::array<int, kGenes - kFirstTone> tones{};
    for (std::size_t t = 0; t < tones.size(); ++t) tones[t] = kFirstTone + static_cast<int>(t);
    for (int i = 0; i < kNearTones; ++i) {
      const int at = i + random.below(static_cast<int>(tones.size()) - i);
      std::swap(tones[static_cast<std::size_t>(i)], tones[static_cast<std::size_t>(at)]);
      const int y = genes()[static_cast<std::size_t>(tones[static_cast<std::size_t>(i)])].first_byte;
      const int old = model[y];
      int value = old;
      while (value == old) value = random.below(kToneValues);
      target[y] = static_cast<std::int8_t>(value);
    }
    draw_effect(target, model, random.below(2), random);
    // The effect drawn as it was (a model-only type kept, every parameter
    // drawn equal) leaves only the tones changed: drawn again.
    if (gene_distance(target, model, 0) > 0 || gene_distance(target, model, 1) > 0) return target;
  }
}

// Of a value in range and the model's own (which a climb can leave as it
// is), the one nearer to wanted.
std::int8_t nearer(int wanted, int in_range, int own) {
  return static_cast<std::int8_t>(std::abs(own - wanted) < std::abs(in_range - wanted) ? own : in_range);
}

}  // namespace

struct TargetNames {
  const char* name;
  const char* words;
};
constexpr TargetNames kTargetNames[kTargetKinds] = {
    {"generated", "programs of a plain generate run of the model"},
    {"bank", "other programs of the demo bank"},
    {"crossing", "crossings of two programs of the demo bank"},
    {"near", "the model with four tones and one effect changed"},
};

const char* target_name(TargetKind kind) {
  return kTargetNames[static_cast<std::size_t>(kind)].name;
}

const char* target_words(TargetKind kind) {
  return kTargetNames[static_cast<std::size_t>(kind)].words;
}

double unreachable(const Program& target, const Program& model) {
  Program nearest = target;
  double sum = 0;
  for (int g = 0; g < kGenes; ++g) {
    const Gene& gene = genes()[static_cast<std::size_t>(g)];
    const int y = gene.first_byte;
    if (gene.kind == GeneKind::Tone) {
      nearest[y] = nearer(target[y], std::clamp<int>(target[y], 0, kToneValues - 1), model[y]);
      sum += gene_distance(target, nearest, g);
      continue;
    }
    const int type = target[y];
    if (type != model[y] && (type < 0 || type >= kEffectTypes || is_model_only_type(type))) {
      sum += kTypeDistance;  // no type the climb can give it is this one: any other is as far
      continue;
    }
    for (int k = 0; k < kEffectParameters; ++k) {
      const int p = gene.parameters + k;
      const int n = effect_parameter_values(type, p);
      if (n == 0) continue;
      const int in_range = std::clamp<int>(target[p], 0, n - 1);
      nearest[p] =
          type == model[y] ? nearer(target[p], in_range, model[p]) : static_cast<std::int8_t>(in_range);
    }
    // Another type is kTypeDistance away, nearer than parameters far out of range.
    sum += std::min(kTypeDistance, gene_distance(target, nearest, g));
  }
  return sum;
}

Program plain_program(const Program& model, int seed, int target) {
  Bank bank{};
  std::copy(model.begin(), model.end(), bank[target]);
  generate_range(bank, target, target, target, seed, Steering{});
  return copy_of(bank[target]);
}

Trial make_trial(const Bank& bank, TargetKind kind, int index) {
  Trial trial;
  trial.index = index;
  trial.model = (index * 37) % kModels;
  trial.seed = static_cast<std::uint64_t>(7919 * index + 1);
  const Program model = copy_of(bank[trial.model]);
  Random random(seed_of({0x7A46E7, static_cast<std::uint64_t>(kind), static_cast<std::uint64_t>(index)}));
  switch (kind) {
    case TargetKind::Generated:
      trial.target = plain_program(model, 1000 + index, (index * 53 + 7) % kPrograms);
      break;
    case TargetKind::Bank:
      trial.target = copy_of(bank[bank_program(trial.model, index, 0)]);
      break;
    case TargetKind::Crossing: {
      const int a = bank_program(trial.model, index, 0);
      int b = bank_program(trial.model, index, 41);
      while (b == a || b == trial.model) b = (b + 1) % kModels;
      trial.target = copy_of(bank[a]);
      for (int g = 0; g < kGenes; ++g) {
        if (random.below(2) == 0) continue;
        const GeneBytes bytes = gene_bytes(g);
        for (int i = 0; i < bytes.count; ++i) trial.target[bytes.byte[i]] = bank[b][bytes.byte[i]];
      }
      break;
    }
    case TargetKind::Near:
      trial.target = near_target(model, random);
      break;
  }
  trial.floor = unreachable(trial.target, model);
  return trial;
}

}  // namespace bench
