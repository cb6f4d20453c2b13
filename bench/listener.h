// The simulated listener's parts: who listens, what is wanted, and the
// recipes that climb toward it (listener.cpp runs them and prints the
// table).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "evolve/session.h"
#include "timbrale/bank.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"

namespace bench {

constexpr int kFirst = evolve::kDefaultFirst;
constexpr int kLast = evolve::kDefaultLast;
constexpr int kCandidates = kLast - kFirst + 1;
constexpr int kModels = kFirst;  // models and bank targets come from programs 0 to 83
constexpr double kNear = 40.0;   // a sound all but found

// A seeded source of its own: uniform and normal draws on the project's
// splitmix engine, so that every figure is the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : engine_(seed) {}
  double uniform();  // [0, 1)
  double normal();   // N(0, 1), Box-Muller
  int below(int n) { return static_cast<int>(engine_.below(static_cast<std::uint32_t>(n))); }

 private:
  Engine engine_;
};

// A seed made of several numbers, each mixed in.
std::uint64_t seed_of(std::initializer_list<std::uint64_t> parts);

// ------------------------------------------------------------ listeners

enum class Hearing {
  Plain,     // program_distance
  Pairs,     // tones heard in interacting pairs
  Weighted,  // four tones, drawn for each trial, heard four times as strongly
};

struct ListenerKind {
  const char* name;   // as --listeners takes it
  int picks;          // how many it ranks, best first
  double misjudging;  // s: each distance heard times (1 + s N(0, 1))
  double at_random;   // the chance that a generation's ranking is wholly random
  Hearing hearing;
};

// one, two, exact, noise15, noise30, random, pairs, musician.
std::span<const ListenerKind> listener_kinds();
// The kind of that name, which must be one of them.
const ListenerKind& listener_kind(std::string_view name);

class Listener {
 public:
  Listener(const ListenerKind& kind, const Program& target, std::uint64_t seed);
  // The places of the programs it picks among candidates, best first.
  std::vector<int> picks(std::span<const Program> candidates);

 private:
  double heard(const Program& candidate) const;  // before misjudging

  ListenerKind kind_;
  Program target_;
  Random random_;
  std::array<double, kGenes> weight_{};
};

// ------------------------------------------------------------ targets

enum class TargetKind { Generated, Bank, Crossing, Near };
constexpr int kTargetKinds = 4;
const char* target_name(TargetKind kind);   // generated, bank, crossing, near
const char* target_words(TargetKind kind);  // what they are, for the table

struct Trial {
  int index = 0;
  int model = 0;
  Program target{};
  // The distance from the target to the nearest program the genes can
  // reach from the model: "within 40" counts from there.
  double floor = 0;
  std::uint64_t seed = 0;  // the session's (and the anchors') seed
};

Trial make_trial(const Bank& bank, TargetKind kind, int index);

// Program `target` of a plain full-strength generate run of model with
// the seed (`generate --model P --start T --end T --seed S`'s program T).
Program plain_program(const Program& model, int seed, int target);

// The distance from target to the nearest program whose genes a climb
// from model can reach: each effect parameter its type draws within 0 to
// n - 1 or as the model has it under the same type, each tone within 0 to
// 99 or as the model has it, an effect type the generator draws or the
// model's; an effect whose parameters lie further than kTypeDistance from
// any that can be reached is nearest under another type.
double unreachable(const Program& target, const Program& model);

// ------------------------------------------------------------ recipes

struct Run {
  std::vector<double> best;  // generation by generation: the true distance of the first pick
  std::vector<double> ms;    // the engine's time to make each generation
  std::string error;         // what a session refused, if it did
};

struct SessionOptions {
  std::vector<Program> sources{};  // --draw-from
  std::vector<int> models{};       // --models
};

Run climb_evolve(const Trial& trial, const Bank& bank, const evolve::Image& image, int generations,
                 Listener& listener, const SessionOptions& options = {});
Run climb_yardstick(const Trial& trial, const Bank& bank, int generations, Listener& listener);
Run climb_cmaes(const Trial& trial, const Bank& bank, int generations, Listener& listener);

}  // namespace bench
