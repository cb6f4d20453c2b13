// A simulated listener climbing with the evolving session: how near the
// climb gets to a sound the listener wants, generation by generation.
//
// Each trial takes a model from the demo bank (outside the candidates) and
// hides a target: program k of a plain full-strength generate run of the
// model with a seed of the trial's, so that it shares every copied byte
// with the model and every gene is a value the generator draws. The
// listener hears the sixteen candidates of a generation, ranks them by their
// distance to the target (program_distance) and picks the three nearest,
// best first. The misjudging listener hears each distance times
// (1 + 0.15 N(0,1)), drawn anew each time; what counts is the true distance
// of what it holds as best.
//
// Beside the session's recipes runs a yardstick written here: a patch
// editor's well-known hill-climb of small Gaussian steps, recombination and
// extrapolation of the picks.
//
//   listener [TRIALS [GENERATIONS]]   (100 and 40 by default)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "evolve/breed.h"
#include "evolve/session.h"
#include "timbrale/distance.h"
#include "timbrale/generator.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"
#include "tools/demo_bank.h"

namespace {

constexpr int kFirst = evolve::kDefaultFirst;
constexpr int kLast = evolve::kDefaultLast;
constexpr int kCandidates = kLast - kFirst + 1;
constexpr int kPicks = 3;
constexpr double kNear = 40.0;
constexpr double kMisjudging = 0.15;
constexpr int kReported[] = {5, 10, 20, 40};

struct Trial {
  int model;
  Program target;
  std::uint64_t seed;
};

// Where the hidden targets come from: program k of a plain generate run,
// or the same with the tone bytes drawn independently (0 to 99 each). A
// run's tone bytes all come from one 16-bit arithmetic sequence of its
// seed, so a climb that moves toward programs the generator draws can find
// all sixteen at once in the first kind; the second shows what is left.
enum class Targets { Generated, IndependentTone };

std::vector<Trial> make_trials(const Bank& bank, int count, Targets kind) {
  std::vector<Trial> trials;
  for (int i = 0; i < count; ++i) {
    const int model = (i * 37) % kFirst;
    const int k = (i * 53 + 7) % kPrograms;
    Program target = evolve::mutation(copy_of(bank[model]), Steering{}, 1000 + i, k);
    if (kind == Targets::IndependentTone) {
      std::mt19937_64 random(1234 + static_cast<std::uint64_t>(i));
      for (const Gene& gene : genes())
        if (gene.kind == GeneKind::Tone) target[gene.first_byte] = static_cast<std::int8_t>(random() % 100);
    }
    trials.push_back({model, target, static_cast<std::uint64_t>(7919 * i + 1)});
  }
  return trials;
}

// What a listener hears of a distance.
class Listener {
 public:
  Listener(double error, std::uint64_t start) : error_(error), random_(start) {}
  double hears(double distance) {
    if (error_ == 0) return distance;
    return distance * (1.0 + error_ * normal_(random_));
  }
  // The indices of the kPicks nearest of the distances, nearest first.
  std::vector<int> picks(const std::vector<double>& distances) {
    std::vector<double> heard;
    for (double d : distances) heard.push_back(hears(d));
    std::vector<int> order(distances.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return heard[a] < heard[b]; });
    order.resize(kPicks);
    return order;
  }

 private:
  double error_;
  std::mt19937_64 random_;
  std::normal_distribution<double> normal_;
};

struct Run {
  std::vector<double> best;  // the true distance of the first pick, generation by generation
  double seconds = 0;        // the engine's time over all generations
};

// ------------------------------------------------------------ the session

Run climb_session(const Trial& trial, const Bank& bank, const evolve::Image& image, int generations,
                  Listener& listener, int strength, bool fixed, const std::vector<Program>& sources = {},
                  const std::vector<int>& models = {}) {
  evolve::Settings settings;
  settings.sources = sources;
  settings.model = models.empty() ? trial.model : models.front();
  settings.models = models;
  settings.seed = trial.seed;
  settings.script = true;
  settings.offline = true;
  if (strength > 0) settings.strength = strength;
  evolve::Session session(settings, image, bank);
  Run run;
  auto timed = [&](auto&& step) {
    const auto began = std::chrono::steady_clock::now();
    step();
    run.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  };
  timed([&] { session.start(); });
  for (int g = 0; g < generations; ++g) {
    std::vector<double> distances;
    for (int p = kFirst; p <= kLast; ++p)
      distances.push_back(program_distance(session.bank()[p], trial.target));
    const std::vector<int> picked = listener.picks(distances);
    run.best.push_back(distances[picked[0]]);
    if (fixed) session.command(std::string("strength ").append(std::to_string(strength)));
    std::string line = "pick";
    for (int i : picked) line.append(" ").append(std::to_string(kFirst + i));
    timed([&] { session.command(line); });
  }
  return run;
}

// ------------------------------------------------------------ the yardstick

// The patch editor's hill-climb over the bytes of the genes. A metric byte
// (a tone byte; an effect parameter its type draws, inside that range)
// moves by Gaussian steps; an effect type jumps.
class Yardstick {
 public:
  explicit Yardstick(std::uint64_t start) : random_(start) {}

  Program mutate(Program x, int times) {
    for (int t = 0; t < times; ++t) x = mutate_once(x);
    return x;
  }
  Program recombine(const Program& x, const Program& y) { return blend(x, y, -kRate, false); }
  Program extrapolate(const Program& x, const Program& y) { return blend(x, y, kRate, true); }

 private:
  static constexpr double kRate = 0.75;
  static constexpr double kChance = 0.37 * 0.37 * 0.37;

  double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(random_); }
  double normal() { return std::normal_distribution<double>(0.0, 1.0)(random_); }
  bool chance(double p) { return uniform() < p; }

  // The number of values byte y may take in x, or 0 for a byte that is no
  // metric gene there.
  static int values(const Program& x, int y, bool& is_type) {
    is_type = false;
    const std::optional<int> g = gene_of_byte(y);
    if (!g) return 0;
    const Gene& gene = genes()[*g];
    if (gene.kind == GeneKind::Tone) return 100;
    if (y == gene.first_byte) {
      is_type = true;
      return 0;
    }
    return effect_parameter_values(x[gene.first_byte], y);
  }

  int drawn_type() {
    for (;;) {
      const int t = static_cast<int>(uniform() * kEffectTypes) % kEffectTypes;
      if (!is_model_only_type(t)) return t;
    }
  }

  Program mutate_once(Program x) {
    for (int y = 0; y < kProgramBytes; ++y) {
      bool is_type = false;
      const int n = values(x, y, is_type);
      if (is_type) {
        if (chance(kChance)) x[y] = static_cast<std::int8_t>(drawn_type());
        continue;
      }
      if (n == 0) continue;
      if (x[y] < 0 || x[y] >= n) {
        if (chance(kChance / 2)) x[y] = static_cast<std::int8_t>(static_cast<int>(uniform() * n) % n);
        continue;
      }
      if (!chance(kChance)) continue;
      const double spread = ((1.0 / (1.0 - kChance)) - 1.0) / 2.0 * (n - 1);
      for (;;) {
        const long v = std::lround(x[y] + normal() * spread);
        if (v >= 0 && v < n) {
          x[y] = static_cast<std::int8_t>(v);
          break;
        }
      }
    }
    return x;
  }

  // Each metric byte a uniform value between x and x + rate (x - y); a type
  // y's with chance 0.375 (recombining only).
  Program blend(const Program& x, const Program& y, double rate, bool extrapolating) {
    Program out = x;
    for (int b = 0; b < kProgramBytes; ++b) {
      bool is_type = false;
      const int n = values(x, b, is_type);
      const bool metric = n > 0 && x[b] >= 0 && x[b] < n;
      if (!metric) {
        if ((is_type || n > 0) && !extrapolating && chance(0.375)) out[b] = y[b];
        continue;
      }
      const double far = x[b] + rate * (x[b] - y[b]);
      const double v = x[b] + uniform() * (far - x[b]);
      out[b] = static_cast<std::int8_t>(std::clamp<long>(std::lround(v), 0, n - 1));
    }
    return out;
  }

  std::mt19937_64 random_;
};

Run climb_yardstick(const Trial& trial, const Bank& bank, int generations, Listener& listener) {
  Yardstick y(trial.seed);
  const Program model = copy_of(bank[trial.model]);
  std::vector<Program> candidates;
  for (int i = 0; i < kCandidates; ++i) candidates.push_back(y.mutate(model, 1 + i / 4));
  Program z = model;
  Program best = model;
  double best_distance = -1;
  Run run;
  for (int g = 0; g < generations; ++g) {
    // The best so far stays where the listener may pick it again.
    if (best_distance >= 0) candidates.push_back(best);
    std::vector<double> distances;
    for (const Program& c : candidates) distances.push_back(program_distance(c, trial.target));
    const std::vector<int> picked = listener.picks(distances);
    const Program a = candidates[picked[0]], b = candidates[picked[1]], c = candidates[picked[2]];
    best = a;
    best_distance = distances[picked[0]];
    run.best.push_back(best_distance);
    const auto began = std::chrono::steady_clock::now();
    auto m = [&](const Program& x, int n) { return y.mutate(x, n); };
    auto plus = [&](const Program& p, const Program& q) { return y.recombine(p, q); };
    auto minus = [&](const Program& p, const Program& q) { return y.extrapolate(p, q); };
    candidates = {m(plus(a, b), 1),  m(plus(a, c), 1),  m(plus(a, plus(b, c)), 1),
                  m(minus(a, b), 2), m(minus(a, c), 2), m(a, 2),
                  m(b, 2),           m(c, 2),           m(minus(a, z), 1),
                  m(minus(b, a), 2), m(minus(c, a), 2), m(minus(b, c), 2),
                  m(minus(c, b), 2), m(minus(b, z), 1), m(minus(c, z), 1),
                  m(plus(b, c), 1)};
    run.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    z = a;
  }
  return run;
}

// ------------------------------------------------------------ the table

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double mean(const std::vector<double>& values) {
  return values.empty() ? NAN : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

void report(const char* recipe, const char* who, const std::vector<Run>& runs, int generations) {
  std::printf("%-26s %-10s", recipe, who);
  for (int at : kReported) {
    if (at > generations) continue;
    std::vector<double> best;
    for (const Run& run : runs) best.push_back(run.best[at - 1]);
    std::printf(" %6.0f %6.0f", median(best), mean(best));
  }
  std::vector<double> reached;
  double seconds = 0;
  for (const Run& run : runs) {
    seconds += run.seconds;
    for (std::size_t g = 0; g < run.best.size(); ++g)
      if (run.best[g] <= kNear) {
        reached.push_back(static_cast<double>(g + 1));
        break;
      }
  }
  std::printf("  %6.1f %4zu/%zu  %7.3f\n", median(reached), reached.size(), runs.size(),
              1000.0 * seconds / (static_cast<double>(runs.size()) * generations));
}

// ------------------------------------------------------------ a bank of families

constexpr int kFamilies = 8;
constexpr int kLastSource = 49;  // programs 0 to 49 are the sources, 50 to 83 the held-out targets
constexpr int kFirstTarget = kLastSource + 1;

// A value near centre: up to spread either way, within 0 to n - 1.
std::int8_t near(int centre, int spread, int n, std::mt19937_64& random) {
  const int v = centre + static_cast<int>(random() % static_cast<unsigned>(2 * spread + 1)) - spread;
  return static_cast<std::int8_t>(std::clamp(v, 0, n - 1));
}

// A bank as a real one is: families of sounds (program p in family p mod
// 8, so each is spread over the bank) whose programs mostly share their
// effect types and lie near each other in every parameter; the bytes the
// generator copies are the demo bank's.
void make_family_bank(Bank& bank) {
  make_demo_bank(bank);
  std::mt19937_64 random(2026);
  Program family[kFamilies];
  for (Program& f : family) {
    f = copy_of(bank[0]);
    for (const Gene& gene : genes()) {
      if (gene.kind == GeneKind::Tone) {
        f[gene.first_byte] = static_cast<std::int8_t>(random() % 100);
        continue;
      }
      int type = 0;
      do type = static_cast<int>(random() % kEffectTypes);
      while (is_model_only_type(type));
      f[gene.first_byte] = static_cast<std::int8_t>(type);
      for (int k = 0; k < kEffectParameters; ++k) {
        const int n = effect_parameter_values(type, gene.parameters + k);
        if (n > 0) f[gene.parameters + k] = static_cast<std::int8_t>(random() % static_cast<unsigned>(n));
      }
    }
  }
  for (int p = 0; p < kPrograms; ++p) {
    const Program& f = family[p % kFamilies];
    for (const Gene& gene : genes()) {
      if (gene.kind == GeneKind::Tone) {
        bank[p][gene.first_byte] = near(f[gene.first_byte], 8, 100, random);
        continue;
      }
      bank[p][gene.first_byte] = f[gene.first_byte];
      for (int k = 0; k < kEffectParameters; ++k) {
        const int y = gene.parameters + k;
        const int n = effect_parameter_values(f[gene.first_byte], y);
        bank[p][y] = n > 0 ? near(f[y], std::max(1, n / 10), n, random) : f[y];
      }
    }
  }
}

// Held-out targets, each climbed to from a source of another family, or
// from the sources of its own family (--models, as a user names the pads
// of a bank to find a pad).
void report_families(int trials, int generations) {
  Bank bank;
  make_family_bank(bank);
  evolve::Image image = make_demo_image();
  pack_bank(bank, image.data());
  std::vector<Program> sources;
  for (int p = 0; p <= kLastSource; ++p) sources.push_back(copy_of(bank[p]));
  std::vector<Trial> all;
  for (int i = 0; i < trials; ++i) {
    const int target = kFirstTarget + i % (kFirst - kFirstTarget);
    const int model = (target + 1) % kFamilies + kFamilies * (i % 6);
    all.push_back({model, copy_of(bank[target]), static_cast<std::uint64_t>(7919 * i + 3)});
  }
  std::printf("targets: programs held out of a bank of %d families, climbed to from another family's\n",
              kFamilies);
  std::printf("%-26s %-10s", "recipe", "listener");
  for (int at : kReported)
    if (at <= generations) std::printf("  med%-2d mean%-2d", at, at);
  std::printf("  within  trials   ms/gen\n");
  struct Recipe {
    const char* name;
    bool drawing;
    bool family;  // --models: the sources of the target's family
  };
  const Recipe recipes[] = {
      {"evolve (default)", false, false},
      {"evolve --draw-from 0-49", true, false},
      {"evolve --models FAMILY", false, true},
      {"  with --draw-from 0-49", true, true},
  };
  for (const Recipe& recipe : recipes) {
    for (double error : {0.0, kMisjudging}) {
      std::vector<Run> runs;
      for (std::size_t i = 0; i < all.size(); ++i) {
        const Trial& trial = all[i];
        std::vector<int> models;
        const int family = (kFirstTarget + static_cast<int>(i) % (kFirst - kFirstTarget)) % kFamilies;
        if (recipe.family)
          for (int p = family; p <= kLastSource; p += kFamilies) models.push_back(p);
        Listener listener(error, trial.seed ^ 0x5DEECE66Dull);
        runs.push_back(climb_session(trial, bank, image, generations, listener, 0, false,
                                     recipe.drawing ? sources : std::vector<Program>{}, models));
      }
      report(recipe.name, error == 0 ? "exact" : "misjudging", runs, generations);
    }
  }
  std::printf("\n");
}

// The median over the trials of the median distance to the model of
// generation 1's candidates, and of a plain full-strength run's programs.
void report_first_generation(const std::vector<Trial>& trials, const Bank& bank, const evolve::Image& image) {
  std::vector<double> first, plain;
  for (const Trial& trial : trials) {
    evolve::Settings settings;
    settings.model = trial.model;
    settings.seed = trial.seed;
    settings.script = true;
    settings.offline = true;
    evolve::Session session(settings, image, bank);
    session.start();
    const Program model = copy_of(bank[trial.model]);
    std::vector<double> candidates, drawn;
    for (int p = kFirst; p <= kLast; ++p) {
      candidates.push_back(program_distance(session.bank()[p], model));
      drawn.push_back(program_distance(
          evolve::mutation(model, Steering{}, static_cast<int>(trial.seed % 65536), p), model));
    }
    first.push_back(median(candidates));
    plain.push_back(median(drawn));
  }
  std::printf("generation 1 to the model: median distance %.0f; a plain run's programs: %.0f\n\n",
              median(first), median(plain));
}

}  // namespace

int main(int argc, char** argv) {
  const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const int generations = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 1000) : 40;
  Bank bank;
  make_demo_bank(bank);
  const evolve::Image image = make_demo_image();

  std::printf("%d trials, %d generations of %d; median and mean best distance after", trials, generations,
              kCandidates);
  for (int at : kReported)
    if (at <= generations) std::printf(" %d", at);
  std::printf(
      " generations;\nthe median generation that came within %.0f, in how many trials; the engine's ms a "
      "generation\n\n",
      kNear);

  struct Recipe {
    std::string name;
    std::function<Run(const Trial&, Listener&)> climb;
  };
  std::vector<Recipe> recipes;
  recipes.push_back({"evolve (default)", [&](const Trial& t, Listener& l) {
                       return climb_session(t, bank, image, generations, l, 0, false);
                     }});
  for (int w : {8, 20, 50})
    recipes.push_back({"evolve --strength " + std::to_string(w), [&, w](const Trial& t, Listener& l) {
                         return climb_session(t, bank, image, generations, l, w, false);
                       }});
  for (int w : {8, 20, 50})
    recipes.push_back({"evolve strength " + std::to_string(w) + " held", [&, w](const Trial& t, Listener& l) {
                         return climb_session(t, bank, image, generations, l, w, true);
                       }});
  recipes.push_back({"yardstick hill-climb",
                     [&](const Trial& t, Listener& l) { return climb_yardstick(t, bank, generations, l); }});

  report_families(trials, generations);

  for (Targets kind : {Targets::Generated, Targets::IndependentTone}) {
    const std::vector<Trial> all = make_trials(bank, trials, kind);
    std::printf("targets: %s\n", kind == Targets::Generated
                                     ? "programs of a plain generate run"
                                     : "the same with the tone bytes drawn independently");
    if (kind == Targets::Generated) report_first_generation(all, bank, image);
    std::printf("%-26s %-10s", "recipe", "listener");
    for (int at : kReported)
      if (at <= generations) std::printf("  med%-2d mean%-2d", at, at);
    std::printf("  within  trials   ms/gen\n");
    for (const Recipe& recipe : recipes) {
      for (double error : {0.0, kMisjudging}) {
        std::vector<Run> runs;
        for (const Trial& trial : all) {
          Listener listener(error, trial.seed ^ 0x5DEECE66Dull);
          runs.push_back(recipe.climb(trial, listener));
        }
        report(recipe.name.c_str(), error == 0 ? "exact" : "misjudging", runs, generations);
      }
    }
    std::printf("\n");
  }
  return 0;
}
