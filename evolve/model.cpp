#include "evolve/model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "evolve/maths.h"
#include "timbrale/distance.h"

namespace evolve {

namespace {

// The grids the prior's scale and chances are learned on, and the noise's.
constexpr double kScales[] = {1, 2, 3, 5, 8, 12, 18, 27, 40};            // a tone's near spread, in steps
constexpr double kChances[] = {0.01, 0.03, 0.07, 0.15, 0.3, 0.5, 0.75};  // a tone far from the centre
constexpr double kEffectChances[] = {0.03, 0.1, 0.25, 0.5, 0.8};         // an effect of any type
constexpr double kNoiseScales[] = {0.005, 0.01, 0.02, 0.05,
                                   0.1,   0.2,  0.4};  // sharp enough for a listener who never misjudges
constexpr double kNoiseRandom[] = {0.02, 0.1, 0.3};
constexpr int kNoises = static_cast<int>(std::size(kNoiseScales) * std::size(kNoiseRandom));
constexpr int kFirstNoise = 4 * static_cast<int>(std::size(kNoiseRandom)) + 1;  // 0.1 and 0.1
// How firmly the prior's scale and chances keep near what the strength
// says: the spread of their logarithm, wide, so that the answers soon say
// how far the sound lies.
constexpr double kHyperSpread = 3.0;
// What --strength W says of the prior at first: a tone's near spread of
// W / 8 steps, a tone far from the centre with the chance W / 500, an
// effect of any type with W / 170 (at 50: 6, 0.1 and 0.3), so that
// generation 1 lies near the model.
constexpr double kStrengthPerScale = 8;
constexpr double kStrengthPerChance = 500;
constexpr double kStrengthPerEffectChance = 170;
constexpr int kChains = 4;
// A fit's sweeps of each chain: as many as kSweepBudget pays for, counted
// in candidates heard (each step of a chain weighs every one), within
// these bounds; many while few have been heard, fewer later, so that a
// generation costs about the same from the first on.
constexpr int kLeastSweeps = 6;
constexpr int kMostSweeps = 400;
constexpr double kSweepBudget = 65000;
// The draws a fit keeps of each chain: its last half of the sweeps, thinned to these many.
constexpr int kDrawsPerChain = 8;
constexpr int kCandidatesAhead = 16;  // the budget counts a generation's worth more than those heard
// A distance heard: log(distance + kHeardFloor), so that sounds alike are
// told apart by steps, not by ratios of nothing.
constexpr double kHeardFloor = 1.0;
// The far part of an effect's proposal: half the prior, half the effects
// heard, each parameter kept with kKeepChance or one step off.
constexpr double kKeepChance = 0.5;

double uniform(Engine& engine) {
  return static_cast<double>(engine.next() >> 11) * 0x1.0p-53;
}

int below(Engine& engine, int n) {
  return static_cast<int>(engine.below(static_cast<std::uint32_t>(n)));
}

double log_sum(double a, double b) {
  if (a < b) std::swap(a, b);
  if (b == -std::numeric_limits<double>::infinity()) return a;
  return a + ln(1 + exp_of(b - a));
}

const Gene& effect_gene(int effect) {
  return genes()[static_cast<std::size_t>(effect)];
}

// The values 0 to n - 1 that parameter k of an effect of type `type` takes; 0 when it takes none.
int parameter_values(int effect, int type, int k) {
  return effect_parameter_values(type, effect_gene(effect).parameters + k);
}

// How much a step of one parameter counts under a type: as distance.h
// scales them, so that two random parameter sets are kTypeDistance apart.
struct TypeScales {
  std::array<std::array<double, kEffectTypes>, kEffects> scale{};
  TypeScales() {
    for (int e = 0; e < kEffects; ++e)
      for (int t = 0; t < kEffectTypes; ++t) {
        double random_sum = 0;
        for (int k = 0; k < kEffectParameters; ++k) {
          const double n = parameter_values(e, t, k);
          if (n > 0) random_sum += (n * n - 1.0) / (3.0 * n);
        }
        scale[static_cast<std::size_t>(e)][static_cast<std::size_t>(t)] =
            random_sum > 0 ? kTypeDistance / random_sum : 0.0;
      }
  }
};

const TypeScales& type_scales() {
  static const TypeScales scales;
  return scales;
}

// log of a discrete Laplace law on 0 to n - 1 around m with the scale:
// exp(-|v - m| / scale) over its sum.
double log_laplace(int v, int m, double scale, int n) {
  const double r = exp_of(-1.0 / scale);
  const int below_m = m, above_m = n - 1 - m;
  const double sum =
      (1 - exp_of((below_m + 1) * ln(r))) / (1 - r) + r * (1 - exp_of(above_m * ln(r))) / (1 - r);
  return -std::abs(v - m) / scale - ln(sum);
}

// log_near of a tone, for each scale and chance of the grids, every centre
// and value: the prior's most asked question, answered once.
struct ToneTable {
  std::vector<float> value;
  ToneTable();
  double at(int scale, int chance, int m, int v) const {
    return value[((static_cast<std::size_t>(scale) * std::size(kChances) + static_cast<std::size_t>(chance)) *
                      kToneValues +
                  static_cast<std::size_t>(m)) *
                     kToneValues +
                 static_cast<std::size_t>(v)];
  }
};

bool in_range(int v, int n) {
  return v >= 0 && v < n;
}

// A value near m by that law, or anywhere with the chance far; m itself
// may lie outside 0 to n - 1 (a bank program's parameter), and is then one
// more value, the nearest.
int draw_near(int m, double scale, double far, int n, Engine& engine) {
  if (uniform(engine) < far) return below(engine, n);
  double weights[129];  // a parameter takes up to 127 values, a tone 100, and m
  n = std::min(n, 128);
  double total = 0;
  for (int v = 0; v < n; ++v) total += weights[v] = exp_of(-std::abs(v - m) / scale);
  if (!in_range(m, n)) total += weights[n] = 1;
  double at = uniform(engine) * total;
  for (int v = 0; v < n; ++v) {
    at -= weights[v];
    if (at <= 0) return v;
  }
  return in_range(m, n) ? n - 1 : m;
}

// log of the near-or-far law of one value.
double log_near(int v, int m, double scale, double far, int n) {
  if (in_range(m, n)) return log_sum(ln(1 + -far) + log_laplace(v, m, scale, n), ln(far / n));
  // m outside the range: the near law over the range and m itself.
  double sum = 1;
  for (int u = 0; u < n; ++u) sum += exp_of(-std::abs(u - m) / scale);
  const double log_near_part = ln(1 + -far) - std::abs(v - m) / scale - ln(sum);
  if (v == m) return log_near_part;
  if (!in_range(v, n)) return -std::numeric_limits<double>::infinity();
  return log_sum(log_near_part, ln(far / n));
}

// The chance that a parameter of a kept value h is heard at v: kept, or
// one step off.
double kernel(int v, int h, int n) {
  if (!in_range(h, n)) return v == h ? 1.0 : 0.0;
  if (v == h)
    return kKeepChance + (h == 0 ? (1 - kKeepChance) / 2 : 0) + (h == n - 1 ? (1 - kKeepChance) / 2 : 0);
  return std::abs(v - h) == 1 ? (1 - kKeepChance) / 2 : 0.0;
}

int jittered(int h, int n, Engine& engine) {
  if (!in_range(h, n)) return h;  // a bank program's value outside the range is kept
  const double u = uniform(engine);
  if (u < kKeepChance) return h;
  const int v = u < kKeepChance + (1 - kKeepChance) / 2 ? h - 1 : h + 1;
  return std::clamp(v, 0, n - 1);
}

ToneTable::ToneTable() : value(std::size(kScales) * std::size(kChances) * kToneValues * kToneValues) {
  std::size_t at = 0;
  for (double scale : kScales)
    for (double far : kChances)
      for (int m = 0; m < kToneValues; ++m)
        for (int v = 0; v < kToneValues; ++v)
          value[at++] = static_cast<float>(log_near(v, m, scale, far, kToneValues));
}

const ToneTable& tone_table() {
  static const ToneTable table;
  return table;
}

// The chance that an effect of sound is one of theirs, taken whole and
// each parameter kept or a step off (the kernel), one of them at random.
double one_of(const Sound& sound, int effect, const std::vector<Sound>& theirs) {
  const std::size_t e = static_cast<std::size_t>(effect);
  const int type = sound.type[e];
  double sum = 0;
  for (const Sound& their : theirs) {
    if (their.type[e] != type) continue;
    double chance = 1;
    for (int k = 0; k < kEffectParameters && chance > 0; ++k) {
      const std::size_t ki = static_cast<std::size_t>(k);
      const int n = parameter_values(effect, type, k);
      if (n > 0) chance *= kernel(sound.parameters[e][ki], their.parameters[e][ki], n);
    }
    sum += chance;
  }
  return sum / static_cast<double>(theirs.size());
}

double hyper_log_prior(double value, double centre) {
  const double x = ln(value / centre) / kHyperSpread;
  return -0.5 * x * x;
}

template <std::size_t N>
int nearest_index(const double (&grid)[N], double value) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(N); ++i)
    if (std::abs(ln(grid[i] / value)) < std::abs(ln(grid[best] / value))) best = i;
  return best;
}

// Draws an index with weights exp(log_weight), on the engine.
int draw_index(const std::vector<double>& log_weight, Engine& engine) {
  const double top = *std::max_element(log_weight.begin(), log_weight.end());
  double total = 0;
  for (double w : log_weight) total += exp_of(w - top);
  double at = uniform(engine) * total;
  for (std::size_t i = 0; i < log_weight.size(); ++i) {
    at -= exp_of(log_weight[i] - top);
    if (at <= 0) return static_cast<int>(i);
  }
  return static_cast<int>(log_weight.size()) - 1;
}

Noise noise_at(int index) {
  const int randoms = static_cast<int>(std::size(kNoiseRandom));
  return {kNoiseScales[index / randoms], kNoiseRandom[index % randoms]};
}

}  // namespace

// ------------------------------------------------------------ sounds

Sound sound_of(ProgramView program) {
  Sound sound;
  for (int e = 0; e < kEffects; ++e) {
    const Gene& gene = effect_gene(e);
    const int type = std::clamp<int>(program[gene.first_byte], 0, kEffectTypes - 1);
    sound.type[static_cast<std::size_t>(e)] = static_cast<std::uint8_t>(type);
    for (int k = 0; k < kEffectParameters; ++k) {
      const int n = parameter_values(e, type, k);
      if (n > 0)
        sound.parameters[static_cast<std::size_t>(e)][static_cast<std::size_t>(k)] =
            program[gene.parameters + k];
    }
  }
  for (int t = 0; t < kTones; ++t)
    sound.tone[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(std::clamp<int>(
        program[genes()[static_cast<std::size_t>(t + kEffects)].first_byte], 0, kToneValues - 1));
  return sound;
}

Program program_of(const Sound& sound, ProgramView base) {
  Program program = copy_of(base);
  for (int e = 0; e < kEffects; ++e) {
    const Gene& gene = effect_gene(e);
    const int type = sound.type[static_cast<std::size_t>(e)];
    program[gene.first_byte] = static_cast<std::int8_t>(type);
    for (int k = 0; k < kEffectParameters; ++k)
      if (parameter_values(e, type, k) > 0)
        program[gene.parameters + k] =
            sound.parameters[static_cast<std::size_t>(e)][static_cast<std::size_t>(k)];
  }
  for (int t = 0; t < kTones; ++t)
    program[genes()[static_cast<std::size_t>(t + kEffects)].first_byte] =
        static_cast<std::int8_t>(sound.tone[static_cast<std::size_t>(t)]);
  return program;
}

bool same_genes(const Sound& a, const Sound& b) {
  return a.type == b.type && a.parameters == b.parameters && a.tone == b.tone;
}

double gene_cost(const Sound& a, const Sound& b, int gene) {
  if (gene >= kEffects) {
    const std::size_t t = static_cast<std::size_t>(gene - kEffects);
    return std::abs(a.tone[t] - b.tone[t]);
  }
  const std::size_t e = static_cast<std::size_t>(gene);
  const int type = a.type[e];
  if (type != b.type[e]) return kTypeDistance;
  int sum = 0;
  for (std::size_t k = 0; k < kEffectParameters; ++k)
    sum += std::abs(a.parameters[e][k] - b.parameters[e][k]);
  return sum * type_scales().scale[e][static_cast<std::size_t>(type)];
}

double distance(const Sound& a, const Sound& b) {
  double sum = 0;
  for (int g = 0; g < kGenes; ++g) sum += gene_cost(a, b, g);
  return sum;
}

// ------------------------------------------------------------ the model

Model::Model(const ModelSettings& settings) : settings_(settings), engine_(settings.seed) {
  for (int t = 0; t < kEffectTypes; ++t)
    if (!is_model_only_type(t)) types_.push_back(t);
  for (const Sound& centre : settings_.centres)
    for (std::uint8_t t : centre.type)
      if (std::find(types_.begin(), types_.end(), t) == types_.end()) types_.push_back(t);
  std::sort(types_.begin(), types_.end());
  at_first_.noise = kFirstNoise;
  at_first_.scale = nearest_index(kScales, tone_scale(at_first_));
  at_first_.chance = nearest_index(kChances, settings_.strength / kStrengthPerChance);
  at_first_.effect_chance = nearest_index(kEffectChances, settings_.strength / kStrengthPerEffectChance);
  at_first_.sound = settings_.centres.front();
  for (int c = 0; c < kChains; ++c) {
    State state = at_first_;
    if (c > 0) state.sound = prior_draw(state, engine_);
    chains_.push_back(std::move(state));
  }
  fit(kLeastSweeps);
}

// The tone scale the strength and the reach set the prior's around.
double Model::tone_scale(const State&) const {
  return std::max(1.0, settings_.strength / kStrengthPerScale * reach_);
}

const Sound& Model::centre_of(const Sound& sound) const {
  return settings_.centres[static_cast<std::size_t>(sound.centre)];
}

void Model::draw_tone(Sound& sound, int tone, const State& state, Engine& engine) const {
  const std::size_t t = static_cast<std::size_t>(tone);
  sound.tone[t] = static_cast<std::uint8_t>(
      draw_near(centre_of(sound).tone[t], kScales[state.scale], kChances[state.chance], kToneValues, engine));
}

// An effect from the prior: near the centre's, or with its chance one of
// any type (or, with sources, half the time one of theirs, kept or a step off).
void Model::draw_effect(Sound& sound, int effect, const State& state, Engine& engine) const {
  const std::size_t e = static_cast<std::size_t>(effect);
  const Sound& centre = centre_of(sound);
  auto& parameters = sound.parameters[e];
  parameters = {};
  if (uniform(engine) >= kEffectChances[state.effect_chance]) {
    const int type = centre.type[e];
    sound.type[e] = static_cast<std::uint8_t>(type);
    for (int k = 0; k < kEffectParameters; ++k) {
      const int n = parameter_values(effect, type, k);
      if (n > 0)
        parameters[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(
            draw_near(centre.parameters[e][static_cast<std::size_t>(k)],
                      std::max(0.5, kScales[state.scale] * n / 100.0), kChances[state.chance], n, engine));
    }
    return;
  }
  if (!settings_.sources.empty() && uniform(engine) < 0.5) {
    const Sound& source =
        settings_
            .sources[static_cast<std::size_t>(below(engine, static_cast<int>(settings_.sources.size())))];
    const int type = source.type[e];
    sound.type[e] = static_cast<std::uint8_t>(type);
    for (int k = 0; k < kEffectParameters; ++k) {
      const int n = parameter_values(effect, type, k);
      if (n > 0)
        parameters[static_cast<std::size_t>(k)] =
            static_cast<std::int8_t>(jittered(source.parameters[e][static_cast<std::size_t>(k)], n, engine));
    }
    return;
  }
  const int type = types_[static_cast<std::size_t>(below(engine, static_cast<int>(types_.size())))];
  sound.type[e] = static_cast<std::uint8_t>(type);
  for (int k = 0; k < kEffectParameters; ++k) {
    const int n = parameter_values(effect, type, k);
    if (n > 0) parameters[static_cast<std::size_t>(k)] = static_cast<std::int8_t>(below(engine, n));
  }
}

Sound Model::prior_draw(const State& state, Engine& engine) const {
  Sound sound = settings_.centres.front();
  sound.centre = below(engine, static_cast<int>(settings_.centres.size()));
  const Sound& centre = centre_of(sound);
  for (int g = 0; g < kGenes; ++g) {
    if (!free(g)) continue;
    if (g < kEffects) {
      draw_effect(sound, g, state, engine);
    } else {
      sound.tone[static_cast<std::size_t>(g - kEffects)] =
          centre.tone[static_cast<std::size_t>(g - kEffects)];
      draw_tone(sound, g - kEffects, state, engine);
    }
  }
  return sound;
}

double Model::log_tone_prior(int value, int centre, const State& state) const {
  return tone_table().at(state.scale, state.chance, centre, value);
}

double Model::log_effect_prior(const Sound& sound, int effect, const State& state) const {
  const std::size_t e = static_cast<std::size_t>(effect);
  const Sound& centre = centre_of(sound);
  const int type = sound.type[e];
  const double far_chance = kEffectChances[state.effect_chance];
  // Any type, its parameters anywhere.
  double log_far = -ln(static_cast<double>(types_.size()));
  for (int k = 0; k < kEffectParameters; ++k) {
    const int n = parameter_values(effect, type, k);
    if (n > 0) log_far -= ln(static_cast<double>(n));
  }
  if (!settings_.sources.empty())
    log_far = ln(0.5 * exp_of(log_far) + 0.5 * one_of(sound, effect, settings_.sources));
  double log_p = ln(far_chance) + log_far;
  if (type == centre.type[e]) {
    double log_near_sum = ln(1 + -far_chance);
    for (int k = 0; k < kEffectParameters; ++k) {
      const int n = parameter_values(effect, type, k);
      if (n > 0)
        log_near_sum += log_near(sound.parameters[e][static_cast<std::size_t>(k)],
                                 centre.parameters[e][static_cast<std::size_t>(k)],
                                 std::max(0.5, kScales[state.scale] * n / 100.0), kChances[state.chance], n);
    }
    log_p = log_sum(log_p, log_near_sum);
  }
  return log_p;
}

double Model::log_prior(const State& state, const Sound& sound, int gene) const {
  if (gene < kEffects) return log_effect_prior(sound, gene, state);
  const std::size_t t = static_cast<std::size_t>(gene - kEffects);
  return log_tone_prior(sound.tone[t], centre_of(sound).tone[t], state);
}

// The far proposal of an effect: half the prior, half an effect heard (kept or a step off).
double Model::log_proposal(const Sound& sound, int effect, const State& state) const {
  const double prior = exp_of(log_effect_prior(sound, effect, state));
  if (heard_.empty()) return ln(prior);
  return ln(0.5 * prior + 0.5 * one_of(sound, effect, heard_));
}

// ------------------------------------------------------------ likelihood

// The chances of an answer's picks and drops, one by one, as a listener
// who never picks at random would make them, from how near each of its
// candidates is heard: -log(distance + kHeardFloor) / scale, first to last.
// Each comes with how many candidates it was chosen from.
template <class Take>
void Model::answer_chances(const Answer& answer, const double* heard, Take take) const {
  const std::size_t n = answer.count;
  bool gone[kPrograms] = {};
  double top = -std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) top = std::max(top, heard[i]);
  double weight[kPrograms];
  for (std::size_t i = 0; i < n; ++i) weight[i] = exp_of(heard[i] - top);
  for (int d : answer.dropped) gone[d] = true;
  auto sum_left = [&] {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (!gone[i]) sum += weight[i];
    return sum;
  };
  int left = static_cast<int>(n - answer.dropped.size());
  double sum = sum_left();
  for (int pick : answer.picks) {
    take(weight[pick] / sum, left);
    gone[pick] = true;
    --left;
    const double rest = sum - weight[pick];
    // Taken away from a sum it ruled, the rest is summed anew.
    sum = rest > 1e-6 * sum ? rest : sum_left();
  }
  // Each dropped candidate heard farthest of those not dropped before it.
  if (!answer.dropped.empty()) {
    double bottom = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < n; ++i) bottom = std::min(bottom, heard[i]);
    for (std::size_t i = 0; i < n; ++i) {
      weight[i] = exp_of(bottom - heard[i]);
      gone[i] = false;
    }
    left = static_cast<int>(n);
    for (int d : answer.dropped) {
      take(weight[d] / sum_left(), left);
      gone[d] = true;
      --left;
    }
  }
}

double Model::log_answer(const Answer& answer, const double* heard, const Noise& noise) const {
  double log_p = 0;
  answer_chances(answer, heard,
                 [&](double p, int of) { log_p += ln((1 - noise.random) * p + noise.random / of); });
  return log_p;
}

double Model::log_answer(const Answer& answer, const std::vector<double>& distance,
                         const Noise& noise) const {
  double heard[kPrograms];
  for (std::size_t i = 0; i < answer.count; ++i)
    heard[i] = -ln(distance[answer.first + i] + kHeardFloor) / noise.scale;
  return log_answer(answer, heard, noise);
}

// The log-likelihood at every noise of the grid: each scale hears the
// candidates once, and the chances of a random pick share what it heard.
std::vector<double> Model::log_likelihoods(const std::vector<double>& distance) const {
  thread_local std::vector<double> near, heard;
  thread_local std::vector<Chance> chances;
  near.resize(distance.size());
  heard.resize(distance.size());
  for (std::size_t i = 0; i < distance.size(); ++i) near[i] = -ln(distance[i] + kHeardFloor);
  std::vector<double> sums(kNoises, 0.0);
  for (std::size_t scale = 0; scale < std::size(kNoiseScales); ++scale) {
    const double sharpness = 1.0 / kNoiseScales[scale];
    for (std::size_t i = 0; i < distance.size(); ++i) heard[i] = near[i] * sharpness;
    chances.clear();
    for (const Answer& answer : rankings_)
      answer_chances(answer, heard.data() + answer.first, [&](double p, int of) {
        chances.push_back({p, of});
      });
    for (std::size_t random = 0; random < std::size(kNoiseRandom); ++random) {
      const double r = kNoiseRandom[random];
      double& sum = sums[scale * std::size(kNoiseRandom) + random];
      for (const Chance& chance : chances) sum += ln((1 - r) * chance.p + r / chance.of);
    }
  }
  return sums;
}

double Model::log_likelihood(const std::vector<double>& distance, const Noise& noise) const {
  thread_local std::vector<double> heard;
  heard.resize(distance.size());
  const double sharpness = 1.0 / noise.scale;
  for (std::size_t i = 0; i < distance.size(); ++i) heard[i] = -ln(distance[i] + kHeardFloor) * sharpness;
  double sum = 0;
  for (const Answer& answer : rankings_) sum += log_answer(answer, heard.data() + answer.first, noise);
  return sum;
}

void Model::distances_of(State& state) const {
  state.distance.resize(heard_.size());
  for (std::size_t i = 0; i < heard_.size(); ++i) state.distance[i] = distance(state.sound, heard_[i]);
  state.log_likelihood = log_likelihood(state.distance, noise_at(state.noise));
}

// ------------------------------------------------------------ the chains

bool Model::try_move(State& state, const Sound& proposal, int gene, double log_ratio) {
  std::vector<double>& moved = moved_;
  moved.resize(state.distance.size());
  if (gene >= kEffects) {
    // A tone: the heard values in a row, so that the loop is plain arithmetic.
    const std::vector<std::uint8_t>& tones = heard_tones_[static_cast<std::size_t>(gene - kEffects)];
    const int from = state.sound.tone[static_cast<std::size_t>(gene - kEffects)];
    const int to = proposal.tone[static_cast<std::size_t>(gene - kEffects)];
    for (std::size_t i = 0; i < tones.size(); ++i)
      moved[i] = state.distance[i] + (std::abs(tones[i] - to) - std::abs(tones[i] - from));
  } else {
    for (std::size_t i = 0; i < heard_.size(); ++i)
      moved[i] =
          state.distance[i] - gene_cost(state.sound, heard_[i], gene) + gene_cost(proposal, heard_[i], gene);
  }
  const double after = log_likelihood(moved, noise_at(state.noise));
  if (ln(uniform(engine_)) >= after - state.log_likelihood + log_ratio) return false;
  state.sound = proposal;
  state.distance.swap(moved);
  state.log_likelihood = after;
  return true;
}

void Model::sweep_tone(State& state, int tone) {
  const int gene = tone + kEffects;
  const std::size_t t = static_cast<std::size_t>(tone);
  const int now = state.sound.tone[t];
  const int centre = centre_of(state.sound).tone[t];
  // A step either way, within the scale.
  {
    const int reach = std::max(1, static_cast<int>(rounded(kScales[state.scale])));
    const int step = (1 + below(engine_, reach)) * (uniform(engine_) < 0.5 ? -1 : 1);
    const int to = now + step;
    if (to >= 0 && to < kToneValues) {
      Sound proposal = state.sound;
      proposal.tone[t] = static_cast<std::uint8_t>(to);
      try_move(state, proposal, gene, log_tone_prior(to, centre, state) - log_tone_prior(now, centre, state));
    }
  }
  // A value from the prior.
  {
    Sound proposal = state.sound;
    draw_tone(proposal, tone, state, engine_);
    if (proposal.tone[t] != state.sound.tone[t]) try_move(state, proposal, gene, 0.0);
  }
  // A value heard in a candidate.
  if (!heard_.empty()) {
    const int from = state.sound.tone[t];
    const int to = heard_[static_cast<std::size_t>(below(engine_, static_cast<int>(heard_.size())))].tone[t];
    if (to != from) {
      auto log_q = [&](int v) {
        const auto count =
            std::count_if(heard_.begin(), heard_.end(), [&](const Sound& h) { return h.tone[t] == v; });
        return ln(static_cast<double>(count) / static_cast<double>(heard_.size()));
      };
      const double q_from = log_q(from);
      if (q_from > -std::numeric_limits<double>::infinity()) {
        Sound proposal = state.sound;
        proposal.tone[t] = static_cast<std::uint8_t>(to);
        try_move(
            state, proposal, gene,
            log_tone_prior(to, centre, state) - log_tone_prior(from, centre, state) + q_from - log_q(to));
      }
    }
  }
}

void Model::sweep_effect(State& state, int effect) {
  const std::size_t e = static_cast<std::size_t>(effect);
  // A far proposal: the prior's or a heard one's, type and parameters.
  {
    Sound proposal = state.sound;
    if (heard_.empty() || uniform(engine_) < 0.5) {
      draw_effect(proposal, effect, state, engine_);
    } else {
      const Sound& heard = heard_[static_cast<std::size_t>(below(engine_, static_cast<int>(heard_.size())))];
      const int type = heard.type[e];
      proposal.type[e] = static_cast<std::uint8_t>(type);
      proposal.parameters[e] = {};
      for (int k = 0; k < kEffectParameters; ++k) {
        const int n = parameter_values(effect, type, k);
        if (n > 0)
          proposal.parameters[e][static_cast<std::size_t>(k)] = static_cast<std::int8_t>(
              jittered(heard.parameters[e][static_cast<std::size_t>(k)], n, engine_));
      }
    }
    if (!same_genes(proposal, state.sound))
      try_move(state, proposal, effect,
               log_effect_prior(proposal, effect, state) - log_effect_prior(state.sound, effect, state) +
                   log_proposal(state.sound, effect, state) - log_proposal(proposal, effect, state));
  }
  // Steps of the parameters the type draws.
  const int type = state.sound.type[e];
  std::vector<int> drawn;
  for (int k = 0; k < kEffectParameters; ++k)
    if (parameter_values(effect, type, k) > 0) drawn.push_back(k);
  for (int turn = 0; turn < 2 && !drawn.empty(); ++turn) {
    const int k = drawn[static_cast<std::size_t>(below(engine_, static_cast<int>(drawn.size())))];
    const int n = parameter_values(effect, type, k);
    const int reach = std::max(1, static_cast<int>(rounded(kScales[state.scale] * n / 100.0)));
    const int from = state.sound.parameters[e][static_cast<std::size_t>(k)];
    const int to = from + (1 + below(engine_, reach)) * (uniform(engine_) < 0.5 ? -1 : 1);
    // A step from a value outside the range could not step back: the far
    // proposal alone leaves it.
    if (!in_range(from, n) || !in_range(to, n)) continue;
    Sound proposal = state.sound;
    proposal.parameters[e][static_cast<std::size_t>(k)] = static_cast<std::int8_t>(to);
    try_move(state, proposal, effect,
             log_effect_prior(proposal, effect, state) - log_effect_prior(state.sound, effect, state));
  }
}

// The prior's scale and chances, and the centre, each drawn given the sound.
void Model::sweep_prior(State& state) {
  const double scale_centre = tone_scale(state);
  const double chance_centre = settings_.strength / kStrengthPerChance * reach_;
  const double effect_centre = std::min(0.8, settings_.strength / kStrengthPerEffectChance * reach_);
  auto genes_prior = [&](const State& s, bool tones, bool effects) {
    double sum = 0;
    for (int g = 0; g < kGenes; ++g)
      if (free(g) && ((g < kEffects && effects) || (g >= kEffects && tones))) sum += log_prior(s, s.sound, g);
    return sum;
  };
  State trial = state;
  std::vector<double> weights;
  for (std::size_t i = 0; i < std::size(kScales); ++i) {
    trial.scale = static_cast<int>(i);
    weights.push_back(hyper_log_prior(kScales[i], scale_centre) + genes_prior(trial, true, true));
  }
  state.scale = trial.scale = draw_index(weights, engine_);
  weights.clear();
  for (std::size_t i = 0; i < std::size(kChances); ++i) {
    trial.chance = static_cast<int>(i);
    weights.push_back(hyper_log_prior(kChances[i], chance_centre) + genes_prior(trial, true, true));
  }
  state.chance = trial.chance = draw_index(weights, engine_);
  weights.clear();
  for (std::size_t i = 0; i < std::size(kEffectChances); ++i) {
    trial.effect_chance = static_cast<int>(i);
    weights.push_back(hyper_log_prior(kEffectChances[i], effect_centre) + genes_prior(trial, false, true));
  }
  state.effect_chance = trial.effect_chance = draw_index(weights, engine_);
  if (settings_.centres.size() > 1) {
    weights.clear();
    for (std::size_t c = 0; c < settings_.centres.size(); ++c) {
      trial.sound.centre = static_cast<int>(c);
      weights.push_back(genes_prior(trial, true, true));
    }
    state.sound.centre = draw_index(weights, engine_);
  }
}

void Model::sweep(State& state) {
  for (int g = 0; g < kGenes; ++g) {
    if (!free(g)) continue;
    if (g < kEffects)
      sweep_effect(state, g);
    else
      sweep_tone(state, g - kEffects);
  }
  sweep_prior(state);
  if (!rankings_.empty()) {
    const std::vector<double> weights = log_likelihoods(state.distance);
    state.noise = draw_index(weights, engine_);
    state.log_likelihood = weights[static_cast<std::size_t>(state.noise)];
  }
}

void Model::fit(int sweeps) {
  // As many sweeps as the budget pays for: many while few candidates have
  // been heard, fewer later.
  const double heard = static_cast<double>(heard_.size() + kCandidatesAhead);
  sweeps = std::clamp(static_cast<int>(kSweepBudget * settings_.effort / heard / kChains), sweeps, kMostSweeps);
  draws_.clear();
  const int kept = std::max(1, sweeps / 2);
  const int every = std::max(1, kept / kDrawsPerChain);
  for (int s = 0; s < sweeps; ++s)
    for (State& state : chains_) {
      sweep(state);
      if (s >= sweeps - kept && (sweeps - 1 - s) % every == 0) draws_.push_back(state.sound);
    }
}

void Model::add(Ranking ranking) {
  Answer answer{heard_.size(), ranking.heard.size(), ranking.picks, ranking.dropped};
  heard_.insert(heard_.end(), ranking.heard.begin(), ranking.heard.end());
  tones_of_heard();
  rankings_.push_back(std::move(answer));
  for (State& state : chains_) distances_of(state);
  fit(kLeastSweeps);
}

void Model::tones_of_heard() {
  for (std::size_t t = 0; t < kTones; ++t) {
    heard_tones_[t].clear();
    for (const Sound& heard : heard_) heard_tones_[t].push_back(heard.tone[t]);
  }
}

void Model::refit() {
  fit(kLeastSweeps);
}

Model::Snapshot Model::snapshot() const {
  Snapshot snapshot{rankings_.size(), chains_, draws_, reach_, engine_};
  for (State& state : snapshot.chains) state.distance.clear();
  return snapshot;
}

void Model::restore(const Snapshot& snapshot) {
  rankings_.resize(snapshot.rankings);
  heard_.resize(rankings_.empty() ? 0 : rankings_.back().first + rankings_.back().count);
  tones_of_heard();
  chains_ = snapshot.chains;
  for (State& state : chains_) distances_of(state);
  draws_ = snapshot.draws;
  reach_ = snapshot.reach;
  engine_ = snapshot.engine;
}

// ------------------------------------------------------------ what it says

Sound Model::likeliest() const {
  Sound best = draws_.front();
  std::vector<int> values;
  for (int t = 0; t < kTones; ++t) {
    values.clear();
    for (const Sound& draw : draws_) values.push_back(draw.tone[static_cast<std::size_t>(t)]);
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2),
                     values.end());
    best.tone[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(values[(values.size() - 1) / 2]);
  }
  for (int e = 0; e < kEffects; ++e) {
    const std::size_t ei = static_cast<std::size_t>(e);
    double least = std::numeric_limits<double>::infinity();
    for (int type : types_) {
      Sound trial = best;
      trial.type[ei] = static_cast<std::uint8_t>(type);
      trial.parameters[ei] = {};
      bool any = false;
      for (int k = 0; k < kEffectParameters; ++k) {
        values.clear();
        for (const Sound& draw : draws_)
          if (draw.type[ei] == type) values.push_back(draw.parameters[ei][static_cast<std::size_t>(k)]);
        if (values.empty()) break;
        any = true;
        std::nth_element(values.begin(),
                         values.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2), values.end());
        trial.parameters[ei][static_cast<std::size_t>(k)] =
            static_cast<std::int8_t>(values[(values.size() - 1) / 2]);
      }
      if (!any) continue;
      double cost = 0;
      for (const Sound& draw : draws_) cost += gene_cost(trial, draw, e);
      if (cost < least) {
        least = cost;
        best.type[ei] = trial.type[ei];
        best.parameters[ei] = trial.parameters[ei];
      }
    }
  }
  std::vector<int> centres(settings_.centres.size(), 0);
  for (const Sound& draw : draws_) ++centres[static_cast<std::size_t>(draw.centre)];
  best.centre = static_cast<int>(std::max_element(centres.begin(), centres.end()) - centres.begin());
  return best;
}

const Sound& Model::draw(Engine& engine) const {
  return draws_[static_cast<std::size_t>(below(engine, static_cast<int>(draws_.size())))];
}

void Model::redraw(Sound& sound, int gene, Reach reach, Engine& engine) const {
  if (reach == Reach::Near) {
    if (gene < kEffects)
      draw_effect(sound, gene, at_first_, engine);
    else
      draw_tone(sound, gene - kEffects, at_first_, engine);
    return;
  }
  if (gene >= kEffects) {
    sound.tone[static_cast<std::size_t>(gene - kEffects)] =
        static_cast<std::uint8_t>(below(engine, kToneValues));
    return;
  }
  const std::size_t e = static_cast<std::size_t>(gene);
  const int type = types_[static_cast<std::size_t>(below(engine, static_cast<int>(types_.size())))];
  sound.type[e] = static_cast<std::uint8_t>(type);
  sound.parameters[e] = {};
  for (int k = 0; k < kEffectParameters; ++k) {
    const int n = parameter_values(gene, type, k);
    if (n > 0) sound.parameters[e][static_cast<std::size_t>(k)] = static_cast<std::int8_t>(below(engine, n));
  }
}

double Model::spread() const {
  const Sound best = likeliest();
  std::vector<double> far;
  for (const Sound& draw : draws_) far.push_back(distance(draw, best));
  std::nth_element(far.begin(), far.begin() + static_cast<std::ptrdiff_t>(far.size() / 2), far.end());
  return far[far.size() / 2];
}

void Model::widen(double factor) {
  reach_ = std::clamp(reach_ * factor, 0.05, 20.0);
}

// The noise most chains hear with.
Noise Model::noise() const {
  std::vector<int> chains(kNoises, 0);
  for (const State& state : chains_) ++chains[static_cast<std::size_t>(state.noise)];
  return noise_at(static_cast<int>(std::max_element(chains.begin(), chains.end()) - chains.begin()));
}

}  // namespace evolve
