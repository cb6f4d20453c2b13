// A simulated listener climbing with the evolving session: how near the
// climb gets to a sound the listener wants, generation by generation,
// beside two anchors given the same picks.
//
// Each trial hides a target (listener_targets.cpp) from a model of the demo
// bank; a listener (listener_hearing.cpp) hears the sixteen candidates of a
// generation and picks the nearest as it hears them, best first. The
// session's climb (default settings) gets the picks as `pick P1 [P2 ...]`
// lines and breeds the next generation; the anchors (listener_anchors.cpp)
// breed theirs from the same picks. What counts is the true distance
// (program_distance) from the target of what the listener holds as best,
// its first pick; "within 40" counts from the nearest program the genes
// can reach. The engine's time is what the session's commands (or the
// anchor's own step) take to make each generation.
//
// Every trial is seeded on its own (its target, its listener, the
// recipe's seeds), so the table does not depend on how many threads run
// the trials; only the times do.
//
//   listener [--trials N] [--generations N] [--listeners L,...]
//            [--targets T,...] [--recipes R,...] [--threads N] [--families]
#include "bench/listener.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "timbrale/distance.h"
#include "timbrale/generator.h"
#include "tools/demo_bank.h"

namespace bench {

namespace {

double since(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

}  // namespace

// ------------------------------------------------------------ the session

Run climb_evolve(const Trial& trial, const Bank& bank, const evolve::Image& image, int generations,
                 Listener& listener, const SessionOptions& options) {
  evolve::Settings settings;
  settings.sources = options.sources;
  settings.model = options.models.empty() ? trial.model : options.models.front();
  settings.models = options.models;
  settings.seed = trial.seed;
  settings.script = true;
  settings.offline = true;
  Run run;
  auto refused = [&run](const evolve::Actions& actions, const std::string& line) {
    for (const evolve::Action& action : actions)
      if (action.kind == evolve::Action::Kind::Error && run.error.empty())
        run.error = line + ": " + action.text;
  };
  auto began = std::chrono::steady_clock::now();
  evolve::Session session(settings, image, bank);
  refused(session.start(), "start");
  std::vector<Program> candidates(kCandidates);
  for (int g = 0; g < generations && run.error.empty(); ++g) {
    run.ms.push_back(since(began));
    for (int p = kFirst; p <= kLast; ++p)
      candidates[static_cast<std::size_t>(p - kFirst)] = copy_of(session.bank()[p]);
    const std::vector<int> picked = listener.picks(candidates);
    run.best.push_back(program_distance(candidates[static_cast<std::size_t>(picked.front())], trial.target));
    if (g + 1 == generations) break;
    std::string line = "pick";
    for (int i : picked) line.append(" ").append(std::to_string(kFirst + i));
    began = std::chrono::steady_clock::now();
    refused(session.command(line), line);
  }
  return run;
}

namespace {

// ------------------------------------------------------------ options

enum class Recipe { Evolve, Yardstick, Cmaes };
constexpr const char* kRecipeNames[] = {"evolve", "yardstick", "cmaes"};

struct Options {
  int trials = 100;
  int generations = 40;
  int threads = 0;             // 0: every core
  std::vector<int> listeners;  // places in listener_kinds(); none: the table's
  std::vector<int> targets;
  std::vector<int> recipes;
  bool families = false;
};

const char kUsage[] =
    "usage: listener [--trials N] [--generations N] [--listeners L,...]\n"
    "                [--targets T,...] [--recipes R,...] [--threads N] [--families]\n"
    "  listeners: one, two, exact, noise15, noise30, random, pairs, musician\n"
    "  targets:   generated, bank, crossing, near\n"
    "  recipes:   evolve, yardstick, cmaes\n"
    "Without --listeners and --targets: every listener on generated targets, and\n"
    "exact, noise15 and musician on the others; with either, every listener given\n"
    "(or all) on every target given (or all). 100 trials of 40 generations on\n"
    "every core by default. --families adds the climbs to held-out programs of a\n"
    "bank of families of sounds, from the bank (--draw-from, --models).\n";

[[noreturn]] void refuse(const std::string& what) {
  std::fprintf(stderr, "listener: %s\n%s", what.c_str(), kUsage);
  std::exit(2);
}

std::vector<int> names(std::string_view list, std::span<const char* const> known, const char* what) {
  std::vector<int> chosen;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    const auto at = std::find_if(known.begin(), known.end(), [&](const char* k) { return name == k; });
    if (at == known.end()) refuse(std::string("unknown ") + what + " '" + std::string(name) + "'");
    const int place = static_cast<int>(at - known.begin());
    if (std::find(chosen.begin(), chosen.end(), place) == chosen.end()) chosen.push_back(place);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  if (chosen.empty()) refuse(std::string("no ") + what + " given");
  return chosen;
}

int count(const char* word, int low, int high, const char* what) {
  char* end = nullptr;
  const long n = std::strtol(word, &end, 10);
  if (*word == '\0' || *end != '\0' || n < low || n > high)
    refuse(std::string(what) + " takes " + std::to_string(low) + " to " + std::to_string(high));
  return static_cast<int>(n);
}

Options parse(int argc, char** argv) {
  std::vector<const char*> listener_names, target_names;
  for (const ListenerKind& kind : listener_kinds()) listener_names.push_back(kind.name);
  for (int t = 0; t < kTargetKinds; ++t) target_names.push_back(target_name(static_cast<TargetKind>(t)));
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (option == "--families") {
      options.families = true;
      continue;
    }
    if (i + 1 >= argc) refuse(std::string(option) + " takes a value");
    const char* value = argv[++i];
    if (option == "--trials")
      options.trials = count(value, 1, 100000, "--trials");
    else if (option == "--generations")
      options.generations = count(value, 1, 1000, "--generations");
    else if (option == "--threads")
      options.threads = count(value, 1, 1024, "--threads");
    else if (option == "--listeners")
      options.listeners = names(value, listener_names, "listener");
    else if (option == "--targets")
      options.targets = names(value, target_names, "target");
    else if (option == "--recipes")
      options.recipes = names(value, kRecipeNames, "recipe");
    else
      refuse("unknown option " + std::string(option));
  }
  if (options.recipes.empty()) options.recipes = {0, 1, 2};
  if (options.threads == 0)
    options.threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  return options;
}

// ------------------------------------------------------------ running

// job(i) for i from 0 to count - 1 on threads threads.
void run_all(std::size_t count, int threads, const std::function<void(std::size_t)>& job) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < count; i = next++) job(i);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}

// A row of the table: a recipe climbing for a kind of listener to a kind
// of target, one run a trial.
struct Row {
  std::string recipe;
  const ListenerKind* listener;
  int target;  // a TargetKind, or -1 for the families' targets
  std::function<Run(const Trial&, Listener&)> climb;
  std::vector<Run> runs{};
};

// Runs every row's trials in one pool.
void run_rows(std::vector<Row>& rows, const std::vector<std::vector<Trial>>& trials, int threads) {
  std::vector<std::pair<std::size_t, std::size_t>> jobs;  // (row, trial)
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<Trial>& all =
        trials[static_cast<std::size_t>(rows[r].target < 0 ? kTargetKinds : rows[r].target)];
    rows[r].runs.resize(all.size());
    for (std::size_t t = 0; t < all.size(); ++t) jobs.emplace_back(r, t);
  }
  run_all(jobs.size(), threads, [&](std::size_t j) {
    Row& row = rows[jobs[j].first];
    const Trial& trial =
        trials[static_cast<std::size_t>(row.target < 0 ? kTargetKinds : row.target)][jobs[j].second];
    const std::size_t kind = static_cast<std::size_t>(row.listener - listener_kinds().data());
    Listener listener(*row.listener, trial.target,
                      seed_of({0x1157E7E5, kind, trial.seed, static_cast<std::uint64_t>(trial.index)}));
    row.runs[jobs[j].second] = row.climb(trial, listener);
  });
}

// ------------------------------------------------------------ the table

double median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<int> reported(int generations) {
  std::vector<int> at;
  for (int g : {10, 20, 40})
    if (g < generations) at.push_back(g);
  at.push_back(generations);
  return at;
}

void print_header(int generations) {
  std::printf("%-9s %-11s", "listener", "recipe");
  for (int at : reported(generations)) std::printf(" %6s", ("med" + std::to_string(at)).c_str());
  std::printf(" %8s %7s %7s\n", "within", "ms/gen", ("ms@" + std::to_string(generations)).c_str());
}

void print_row(const Row& row, const std::vector<Trial>& trials, bool first_of_listener, int generations) {
  std::printf("%-9s %-11s", first_of_listener ? row.listener->name : "", row.recipe.c_str());
  for (int at : reported(generations)) {
    std::vector<double> best;
    for (const Run& run : row.runs) best.push_back(run.best[static_cast<std::size_t>(at - 1)]);
    std::printf(" %6.0f", median(best));
  }
  int within = 0;
  double ms = 0, last = 0;
  for (std::size_t t = 0; t < row.runs.size(); ++t) {
    const Run& run = row.runs[t];
    const double floor = trials[t].floor;
    within += std::any_of(run.best.begin(), run.best.end(), [&](double d) { return d - floor <= kNear; });
    ms += std::accumulate(run.ms.begin(), run.ms.end(), 0.0) / static_cast<double>(run.ms.size());
    last += run.ms.back();
  }
  const double n = static_cast<double>(row.runs.size());
  const std::string reached = std::to_string(within) + "/" + std::to_string(row.runs.size());
  std::printf(" %8s %7.3f %7.3f\n", reached.c_str(), ms / n, last / n);
}

void print_rows(const std::vector<Row>& rows, const std::vector<Trial>& trials, int generations) {
  print_header(generations);
  for (std::size_t r = 0; r < rows.size(); ++r)
    print_row(rows[r], trials, r == 0 || rows[r - 1].listener != rows[r].listener, generations);
  std::printf("\n");
}

// How far the targets lie beyond what the genes reach, when some do.
void print_floors(const std::vector<Trial>& trials) {
  std::vector<double> floors;
  for (const Trial& trial : trials)
    if (trial.floor > 0) floors.push_back(trial.floor);
  if (floors.empty()) return;
  std::printf("  %zu of %zu lie beyond what the genes reach, by a median %.0f\n", floors.size(),
              trials.size(), median(floors));
}

// The median over the trials of the median distance to the model of
// generation 1's candidates, and of a plain full-strength run's programs.
void print_first_generation(const std::vector<Trial>& trials, const Bank& bank, const evolve::Image& image,
                            int threads) {
  std::vector<double> first(trials.size()), plain(trials.size());
  run_all(trials.size(), threads, [&](std::size_t i) {
    const Trial& trial = trials[i];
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
          plain_program(model, static_cast<int>(trial.seed % 65536), p), model));
    }
    first[i] = median(candidates);
    plain[i] = median(drawn);
  });
  std::printf("generation 1 to the model: median distance %.0f; a plain run's programs: %.0f\n",
              median(first), median(plain));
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

int family_target(int index) {
  return kFirstTarget + index % (kFirst - kFirstTarget);
}

// Held-out targets, each climbed to from a source of another family.
std::vector<Trial> family_trials(const Bank& bank, int count) {
  std::vector<Trial> trials;
  for (int i = 0; i < count; ++i) {
    Trial trial;
    trial.index = i;
    trial.model = (family_target(i) + 1) % kFamilies + kFamilies * (i % 6);
    trial.target = copy_of(bank[family_target(i)]);
    trial.seed = static_cast<std::uint64_t>(7919 * i + 3);
    trial.floor = unreachable(trial.target, copy_of(bank[trial.model]));
    trials.push_back(trial);
  }
  return trials;
}

// The session drawing from the bank (--draw-from 0-49) or starting from
// the target's family (--models: its sources, as a user names the pads of
// a bank to find a pad), or both.
std::vector<Row> family_rows(const Bank& bank, const evolve::Image& image, int generations) {
  std::vector<Program> sources;
  for (int p = 0; p <= kLastSource; ++p) sources.push_back(copy_of(bank[p]));
  struct Variant {
    const char* name;
    bool drawing;
    bool family;
  };
  constexpr Variant kVariants[] = {{"evolve", false, false},
                                   {"draw-from", true, false},
                                   {"models", false, true},
                                   {"models+draw", true, true}};
  std::vector<Row> rows;
  for (const char* who : {"exact", "noise15"}) {
    const ListenerKind* kind = &listener_kind(who);
    for (const Variant& v : kVariants)
      rows.push_back(
          {v.name, kind, -1, [&bank, &image, generations, sources, v](const Trial& t, Listener& l) {
             SessionOptions options;
             if (v.drawing) options.sources = sources;
             if (v.family)
               for (int p = family_target(t.index) % kFamilies; p <= kLastSource; p += kFamilies)
                 options.models.push_back(p);
             return climb_evolve(t, bank, image, generations, l, options);
           }});
  }
  return rows;
}

// ------------------------------------------------------------ the matrix

// Which listeners each kind of target is climbed to for.
std::vector<std::pair<int, std::vector<int>>> matrix(const Options& options) {
  const int listeners = static_cast<int>(listener_kinds().size());
  std::vector<int> every(static_cast<std::size_t>(listeners));
  std::iota(every.begin(), every.end(), 0);
  std::vector<std::pair<int, std::vector<int>>> chosen;
  if (!options.listeners.empty() || !options.targets.empty()) {
    std::vector<int> targets = options.targets;
    if (targets.empty()) targets = {0, 1, 2, 3};
    for (int t : targets) chosen.emplace_back(t, options.listeners.empty() ? every : options.listeners);
    return chosen;
  }
  std::vector<int> few;
  for (int l = 0; l < listeners; ++l) {
    const std::string_view name = listener_kinds()[static_cast<std::size_t>(l)].name;
    if (name == "exact" || name == "noise15" || name == "musician") few.push_back(l);
  }
  chosen.emplace_back(static_cast<int>(TargetKind::Generated), every);
  for (TargetKind t : {TargetKind::Bank, TargetKind::Crossing, TargetKind::Near})
    chosen.emplace_back(static_cast<int>(t), few);
  return chosen;
}

void print_legend(const Options& options) {
  const int g = options.generations;
  std::printf("%d trials of %d generations of %d candidates. med: the median true distance\n", options.trials,
              g, kCandidates);
  std::printf("of the first pick after so many generations; within: trials whose first pick\n");
  std::printf("came within %.0f of the nearest the genes reach by generation %d; ms: the\n", kNear, g);
  std::printf("engine's time to make a generation, on average and at generation %d.\n", g);
  std::printf("Listeners: one, two, exact pick 1, 2, 3 as they hear; noise15, noise30 pick 3\n");
  std::printf("hearing each distance times (1 + s N(0,1)), s = 0.15, 0.30; random picks 3,\n");
  std::printf("one generation in 5 all at random; pairs picks 3 hearing the tones in pairs;\n");
  std::printf("musician picks 2, s = 0.15, 4 tones heard 4 times as strongly, 1 in 10 at\n");
  std::printf("random. Recipes: evolve, the session; yardstick, a hill-climb; cmaes, (3_w,16).\n\n");
}

// The CMA-ES anchor left to run long for the exact listener, toward the
// model with every tone drawn anew: it should find them all.
void print_sanity(const Bank& bank, int trials, int threads) {
  constexpr int kLong = 300;
  const ListenerKind& exact = listener_kind("exact");
  std::vector<Trial> tones;
  for (int i = 0; i < std::min(trials, 20); ++i) {
    Trial trial = make_trial(bank, TargetKind::Generated, i);
    trial.target = copy_of(bank[trial.model]);
    Random random(seed_of({0x5A417, static_cast<std::uint64_t>(i)}));
    for (const Gene& gene : genes())
      if (gene.kind == GeneKind::Tone)
        trial.target[gene.first_byte] = static_cast<std::int8_t>(random.below(100));
    tones.push_back(trial);
  }
  std::vector<Run> runs(tones.size());
  run_all(tones.size(), threads, [&](std::size_t i) {
    Listener listener(exact, tones[i].target, tones[i].seed);
    runs[i] = climb_cmaes(tones[i], bank, kLong, listener);
  });
  std::vector<double> first, last;
  for (const Run& run : runs) {
    first.push_back(run.best.front());
    last.push_back(run.best.back());
  }
  std::printf("sanity: cmaes, exact, the model's tones drawn anew (%zu): median %.0f at\n", tones.size(),
              median(first));
  std::printf("generation 1, %.0f at %d\n", median(last), kLong);
}

}  // namespace

}  // namespace bench

int main(int argc, char** argv) {
  using namespace bench;
  const Options options = parse(argc, argv);
  const auto began = std::chrono::steady_clock::now();
  Bank bank;
  make_demo_bank(bank);
  const evolve::Image image = make_demo_image();
  const int g = options.generations;

  std::vector<std::vector<Trial>> trials(kTargetKinds + 1);
  for (int t = 0; t < kTargetKinds; ++t)
    for (int i = 0; i < options.trials; ++i)
      trials[static_cast<std::size_t>(t)].push_back(make_trial(bank, static_cast<TargetKind>(t), i));

  std::vector<std::function<Run(const Trial&, Listener&)>> climbs = {
      [&](const Trial& t, Listener& l) { return climb_evolve(t, bank, image, g, l); },
      [&](const Trial& t, Listener& l) { return climb_yardstick(t, bank, g, l); },
      [&](const Trial& t, Listener& l) { return climb_cmaes(t, bank, g, l); },
  };
  std::vector<Row> rows;
  for (const auto& [target, listeners] : matrix(options))
    for (int l : listeners)
      for (int r : options.recipes)
        rows.push_back({kRecipeNames[r], &listener_kinds()[static_cast<std::size_t>(l)], target,
                        climbs[static_cast<std::size_t>(r)]});

  Bank families;
  evolve::Image family_image = make_demo_image();
  if (options.families) {
    make_family_bank(families);
    pack_bank(families, family_image.data());
    trials[kTargetKinds] = family_trials(families, options.trials);
    for (Row& row : family_rows(families, family_image, g)) rows.push_back(std::move(row));
  }

  run_rows(rows, trials, options.threads);
  for (const Row& row : rows) {
    const std::vector<Trial>& all =
        trials[static_cast<std::size_t>(row.target < 0 ? kTargetKinds : row.target)];
    for (std::size_t t = 0; t < row.runs.size(); ++t) {
      const Run& run = row.runs[t];
      if (!run.error.empty()) {
        std::fprintf(stderr, "listener: the session refused %s\n", run.error.c_str());
        return 1;
      }
      // The floor is a bound: nothing the genes reach lies nearer.
      for (double d : run.best)
        if (d < all[t].floor - 1e-9) {
          std::fprintf(stderr, "listener: %s came %.1f from a target whose floor is %.1f\n",
                       row.recipe.c_str(), d, all[t].floor);
          return 1;
        }
    }
  }

  print_legend(options);
  for (int t : {0, 1, 2, 3, -1}) {
    std::vector<Row> these;
    for (const Row& row : rows)
      if (row.target == t) these.push_back(row);
    if (these.empty()) continue;
    const std::vector<Trial>& all = trials[static_cast<std::size_t>(t < 0 ? kTargetKinds : t)];
    if (t < 0) {
      std::printf("targets: programs held out of a bank of %d families, from another family's\n", kFamilies);
    } else {
      const TargetKind kind = static_cast<TargetKind>(t);
      std::printf("targets: %s (%s)\n", target_words(kind), target_name(kind));
      if (kind == TargetKind::Generated) print_first_generation(all, bank, image, options.threads);
      print_floors(all);
    }
    print_rows(these, all, g);
  }
  if (std::find(options.recipes.begin(), options.recipes.end(), static_cast<int>(Recipe::Cmaes)) !=
      options.recipes.end())
    print_sanity(bank, options.trials, options.threads);
  std::fflush(stdout);
  std::fprintf(stderr, "listener: %d threads, %.1f s\n", options.threads, since(began) / 1000);
  return 0;
}
