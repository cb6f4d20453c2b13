// What the evolving session has learned of the sound the listener wants: a
// probability model over the genes, fitted to every ranking of the session.
//
// A sound is a value for each gene: sixteen tone bytes (0 to 99) and two
// effects, each a type and the parameters that type draws. The distance
// between sounds is the core's program_distance, gene by gene.
//
// The prior is centred on the model (or, with several models, on one of
// them): each gene near the centre's value, on a scale, or anywhere the
// generator draws, with a chance; the scale and the chances are learned
// too, starting from what --strength says.
//
// A ranking says that the first pick was heard nearer than the rest, the
// second nearer than the rest but the first, and so on, and that the
// candidates dropped were heard farther than all others. Its likelihood: at
// each pick, the sound picked is the nearest heard of those left, each
// heard at log(distance) plus noise of a scale (the Plackett-Luce model),
// except that with a small chance the pick is at random. The noise scale
// and that chance are not fixed: each chain draws them with the sound, by
// how well they explain every answer with it, so that a listener who never
// misjudges is soon taken at its word and one who does is not.
//
// Inference: a few Markov chains kept across generations, a few sweeps a
// generation, each gene updated in turn (Metropolis-Hastings) against the
// distances to every candidate heard so far, kept up to date gene by gene.
// Every draw comes from the model's own seeded engine: the same rankings in
// the same order give the same draws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "timbrale/bank.h"
#include "timbrale/generator.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"

namespace evolve {

constexpr int kTones = kGenes - 2;
constexpr int kEffects = 2;
constexpr int kToneValues = 100;

// A sound: the values of the genes, and the centre of the prior whose
// copied bytes it keeps. Parameter bytes its type does not draw are 0; a
// parameter may hold a value outside its type's range only as a program
// of the bank does (the generator never draws one), and a sound keeps it.
struct Sound {
  std::array<std::uint8_t, kEffects> type{};
  std::array<std::array<std::int8_t, kEffectParameters>, kEffects> parameters{};
  std::array<std::uint8_t, kTones> tone{};
  int centre = 0;
  bool operator==(const Sound&) const = default;
};

// The sound of a program; a tone or a type outside its values is brought into them.
Sound sound_of(ProgramView program);
// base with the genes of sound; every other byte (the name, the copied
// bytes, the parameter bytes the type does not draw) base's.
Program program_of(const Sound& sound, ProgramView base);
// Whether two sounds have every gene alike.
bool same_genes(const Sound& a, const Sound& b);
// The distance of gene g (0 to kGenes - 1, as genes() orders them), and of
// all: program_distance's measure.
double gene_cost(const Sound& a, const Sound& b, int gene);
double distance(const Sound& a, const Sound& b);

// One generation's answer: the candidates heard, the picks best first and
// the candidates dropped (indices into heard).
struct Ranking {
  std::vector<Sound> heard;
  std::vector<int> picks;
  std::vector<int> dropped;
};

struct ModelSettings {
  std::vector<Sound> centres{};  // the model, or the models; at least one
  GeneSet keep;                  // genes that keep the first centre's values
  int strength = 50;             // 1 to 100: how far the prior reaches at first
  // Programs whose effects the far part of the prior draws from, beside
  // any type the generator draws (--draw-from).
  std::vector<Sound> sources{};
  std::uint64_t seed = 0;
  // The share of the sweeps' budget a fit spends: 1 in a session; a fuzzer
  // spends a little, for the same paths many times faster.
  double effort = 1;
};

// The noise a listener is taken to hear with: the spread of log(distance),
// and the chance that a pick is at random.
struct Noise {
  double scale = 0;
  double random = 0;
};

class Model {
 public:
  explicit Model(const ModelSettings& settings);

  // Fits the chains to every ranking so far, this one included.
  void add(Ranking ranking);
  // Fits the chains further to the same rankings.
  void refit();
  // The model as it stands, and back to it (back): the rankings after
  // it are forgotten, the chains and the draws are as they were.
  struct Snapshot;
  Snapshot snapshot() const;  // defined below
  void restore(const Snapshot& snapshot);

  // The sound of least expected distance to what is wanted: per tone the
  // draws' median, per effect the type and parameters of least expected cost.
  Sound likeliest() const;
  // A draw of the model: one of the chains' states after the last fit.
  const Sound& draw(Engine& engine) const;
  // Gene g of sound anew (an effect whole): from the prior as the
  // strength sets it (generation 1's genes), or anywhere the generator
  // draws (a candidate that must differ from all others).
  enum class Reach { Near, Anywhere };
  void redraw(Sound& sound, int gene, Reach reach, Engine& engine) const;
  // How far the draws lie from the likeliest sound: their median distance.
  double spread() const;
  // Widens or narrows how far the draws reach by a factor, from now on.
  void widen(double factor);
  double reach() const { return reach_; }
  // The noise most chains take the listener to hear with.
  Noise noise() const;
  std::size_t rankings() const { return rankings_.size(); }
  // How many the last answer picked (0 when it only dropped, or before any).
  std::size_t last_picks() const { return rankings_.empty() ? 0 : rankings_.back().picks.size(); }
  const GeneSet& keep() const { return settings_.keep; }
  bool free(int gene) const { return !settings_.keep[static_cast<std::size_t>(gene)]; }

  // A chain's state: a sound, the prior's scale and chances as indices
  // into their grids, and the distance to every candidate heard.
  struct State {
    Sound sound;
    int scale = 0;
    int chance = 0;
    int effect_chance = 0;
    std::vector<double> distance;
    double log_likelihood = 0;  // of every ranking, at the chain's noise
    int noise = 0;              // index into the grid of noises
  };
  struct Snapshot {
    std::size_t rankings = 0;
    std::vector<State> chains;  // without their distances
    std::vector<Sound> draws;
    double reach = 1;
    Engine engine{0};
  };

 private:
  // Where a ranking's candidates lie among those heard.
  struct Answer {
    std::size_t first = 0;
    std::size_t count = 0;
    std::vector<int> picks;
    std::vector<int> dropped;
  };

  void fit(int sweeps);
  void sweep(State& state);
  void sweep_tone(State& state, int tone);
  void sweep_effect(State& state, int effect);
  void sweep_prior(State& state);
  bool try_move(State& state, const Sound& proposal, int gene, double log_ratio);
  void distances_of(State& state) const;
  double log_likelihood(const std::vector<double>& distance, const Noise& noise) const;
  double log_answer(const Answer& answer, const std::vector<double>& distance, const Noise& noise) const;
  double log_answer(const Answer& answer, const double* heard, const Noise& noise) const;
  // A pick's or a drop's chance, and of how many candidates.
  struct Chance {
    double p = 0;
    int of = 0;
  };
  template <class Take>  // take(p, of) for each pick and drop in turn
  void answer_chances(const Answer& answer, const double* heard, Take take) const;
  void tones_of_heard();
  std::vector<double> log_likelihoods(const std::vector<double>& distance) const;
  double log_prior(const State& state, const Sound& sound, int gene) const;
  double log_tone_prior(int value, int centre, const State& state) const;
  double log_effect_prior(const Sound& sound, int effect, const State& state) const;
  double log_proposal(const Sound& sound, int effect, const State& state) const;
  void draw_effect(Sound& sound, int effect, const State& state, Engine& engine) const;
  void draw_tone(Sound& sound, int tone, const State& state, Engine& engine) const;
  Sound prior_draw(const State& state, Engine& engine) const;
  const Sound& centre_of(const Sound& sound) const;
  double tone_scale(const State& state) const;

  ModelSettings settings_;
  Engine engine_;
  std::vector<Answer> rankings_;
  std::vector<Sound> heard_;  // every candidate heard, in the rankings' order
  std::array<std::vector<std::uint8_t>, kTones> heard_tones_;  // their tones, tone by tone
  std::vector<State> chains_;
  std::vector<double> moved_;  // a step's distances, before it is taken
  State at_first_;  // the prior as the strength sets it: what generation 1 and redraws are drawn from
  std::vector<Sound> draws_;  // the chains' states after each sweep of the last fit
  double reach_ = 1.0;
  std::vector<int> types_;  // the effect types a sound may take
};

}  // namespace evolve
