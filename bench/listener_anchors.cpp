// The anchors beside the session's climb, given the same listeners.
//
// The yardstick: a patch editor's well-known hill-climb of small Gaussian
// steps, recombination and extrapolation of three picks; the best so far
// heard again as a seventeenth candidate. A listener that picks fewer than
// three gives its last pick in the missing places.
//
// The CMA-ES anchor: a (mu_w, 16) CMA-ES, mu the listener's picks (3_w for
// three), with cumulative step-size adaptation and rank-one and rank-mu
// updates of the covariance (the standard settings for 32 dimensions), on
// the sixteen tones and both effects' eight parameters, each as a fraction
// of its values (0 to 99 for a tone, 0 to n - 1 under the effect's type);
// started at the model with steps of 0.2 of each range. A sample's values
// are rounded and clipped into range, and the update takes the values as
// heard: every pick's step is clipped in Mahalanobis length to
// sqrt(n) + 2n / (n + 2), as for solutions injected into a CMA-ES, since
// the best kept and the retypes are not its samples and a clipped sample
// lies elsewhere than drawn. The effect types are walked as the session
// walks them: from generation 2, slot A holds the best kept (the first
// pick), and once the step is down to 0.1 the next three slots each try
// the next type of an effect's walk over the types the generator draws
// (the effects in turn), at middle settings, from the best kept; a retype
// picked first is adopted (its effect takes the type, its parameters' mean
// the middle settings) and its effect walks no more. The other slots hold
// the CMA-ES's samples. The linear algebra is Eigen's.
#include <Eigen/Dense>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <optional>

#include "bench/listener.h"
#include "timbrale/distance.h"
#include "timbrale/generator.h"

namespace bench {

namespace {

double since(std::chrono::steady_clock::time_point began) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// ------------------------------------------------------------ the yardstick

// The hill-climb over the bytes of the genes. A metric byte (a tone byte;
// an effect parameter its type draws, inside that range) moves by Gaussian
// steps; an effect type jumps.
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

  bool chance(double p) { return random_.uniform() < p; }

  // The number of values byte y may take in x, or 0 for a byte that is no
  // metric gene there.
  static int values(const Program& x, int y, bool& is_type) {
    is_type = false;
    const std::optional<int> g = gene_of_byte(y);
    if (!g) return 0;
    const Gene& gene = genes()[static_cast<std::size_t>(*g)];
    if (gene.kind == GeneKind::Tone) return 100;
    if (y == gene.first_byte) {
      is_type = true;
      return 0;
    }
    return effect_parameter_values(x[gene.first_byte], y);
  }

  int drawn_type() {
    for (;;) {
      const int t = random_.below(kEffectTypes);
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
        if (chance(kChance / 2)) x[y] = static_cast<std::int8_t>(random_.below(n));
        continue;
      }
      if (!chance(kChance)) continue;
      const double spread = ((1.0 / (1.0 - kChance)) - 1.0) / 2.0 * (n - 1);
      for (;;) {
        const long v = std::lround(x[y] + random_.normal() * spread);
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
      const double v = x[b] + random_.uniform() * (far - x[b]);
      out[b] = static_cast<std::int8_t>(std::clamp<long>(std::lround(v), 0, n - 1));
    }
    return out;
  }

  Random random_;
};

// ------------------------------------------------------------ CMA-ES

constexpr int kTones = 16;
constexpr int kDimensions = kTones + 2 * kEffectParameters;
constexpr int kFirstTone = 2;
constexpr double kStartStep = 0.2;
constexpr int kRetypes = 3;
// Retypes wait, as the session's do, until the steps have shrunk to half
// of where they start: while they are large, an effect under its right
// type but with its parameters stepped far is heard further than any other
// type at plain settings, and the walk would settle on a wrong one.
constexpr double kRetypeStep = kStartStep / 2;

using Vector = Eigen::Matrix<double, kDimensions, 1>;
using Matrix = Eigen::Matrix<double, kDimensions, kDimensions>;

// The standard CMA-ES over kDimensions coordinates: the mean, the step,
// the covariance and its eigendecomposition, the two paths.
class Cmaes {
 public:
  Cmaes(const Vector& mean, double step) : mean_(mean), step_(step) {
    covariance_.setIdentity();
    decompose();
  }

  double step() const { return step_; }
  void set_mean(int d, double value) { mean_[d] = value; }
  Vector sample(Random& random) const {
    Vector z;
    for (int d = 0; d < kDimensions; ++d) z[d] = random.normal();
    return mean_ + step_ * (basis_ * scales_.cwiseProduct(z));
  }

  // The points selected, best first.
  void update(const std::vector<Vector>& selected) {
    const int mu = static_cast<int>(selected.size());
    const double n = kDimensions;
    std::vector<double> w;
    for (int i = 1; i <= mu; ++i) w.push_back(std::log(mu + 0.5) - std::log(i));
    const double total = std::accumulate(w.begin(), w.end(), 0.0);
    double squares = 0;
    for (double& x : w) {
      x /= total;
      squares += x * x;
    }
    const double mueff = 1.0 / squares;
    const double cs = (mueff + 2) / (n + mueff + 5);
    const double ds = 1 + 2 * std::max(0.0, std::sqrt((mueff - 1) / (n + 1)) - 1) + cs;
    const double cc = (4 + mueff / n) / (n + 4 + 2 * mueff / n);
    const double c1 = 2 / ((n + 1.3) * (n + 1.3) + mueff);
    const double cmu = std::min(1 - c1, 2 * (mueff - 2 + 1 / mueff) / ((n + 2) * (n + 2) + mueff));
    const double chi = std::sqrt(n) * (1 - 1 / (4 * n) + 1 / (21 * n * n));
    const double clip = std::sqrt(n) + 2 * n / (n + 2);

    std::vector<Vector> steps;
    Vector mean_step = Vector::Zero();
    for (int i = 0; i < mu; ++i) {
      Vector y = (selected[static_cast<std::size_t>(i)] - mean_) / step_;
      const double length = (inverse_root_ * y).norm();
      if (length > clip) y *= clip / length;
      steps.push_back(y);
      mean_step += w[static_cast<std::size_t>(i)] * y;
    }
    mean_ += step_ * mean_step;
    ++generation_;
    sigma_path_ = (1 - cs) * sigma_path_ + std::sqrt(cs * (2 - cs) * mueff) * (inverse_root_ * mean_step);
    const double norm = sigma_path_.norm();
    const bool hold = norm / std::sqrt(1 - std::pow(1 - cs, 2.0 * generation_)) < (1.4 + 2 / (n + 1)) * chi;
    path_ = (1 - cc) * path_ + (hold ? std::sqrt(cc * (2 - cc) * mueff) : 0.0) * mean_step;
    Matrix rank_mu = Matrix::Zero();
    for (int i = 0; i < mu; ++i)
      rank_mu += w[static_cast<std::size_t>(i)] * steps[static_cast<std::size_t>(i)] *
                 steps[static_cast<std::size_t>(i)].transpose();
    covariance_ = (1 - c1 - cmu + (hold ? 0.0 : c1 * cc * (2 - cc))) * covariance_ +
                  c1 * path_ * path_.transpose() + cmu * rank_mu;
    step_ *= std::exp(cs / ds * (norm / chi - 1));
    decompose();
  }

 private:
  void decompose() {
    covariance_ = (covariance_ + covariance_.transpose()) / 2;
    const Eigen::SelfAdjointEigenSolver<Matrix> solver(covariance_);
    scales_ = solver.eigenvalues().cwiseMax(1e-20).cwiseSqrt();
    basis_ = solver.eigenvectors();
    inverse_root_ = basis_ * scales_.cwiseInverse().asDiagonal() * basis_.transpose();
  }

  Vector mean_;
  double step_;
  Matrix covariance_;
  Matrix basis_;
  Vector scales_;
  Matrix inverse_root_;
  Vector sigma_path_ = Vector::Zero();
  Vector path_ = Vector::Zero();
  int generation_ = 0;
};

// Coordinate d's byte, and its values in program p (0 where the effect's
// type draws none).
int byte_of(int d) {
  if (d < kTones) return genes()[static_cast<std::size_t>(kFirstTone + d)].first_byte;
  return genes()[static_cast<std::size_t>((d - kTones) / kEffectParameters)].parameters +
         (d - kTones) % kEffectParameters;
}

int values_of(int d, const Program& p) {
  if (d < kTones) return 100;
  return effect_parameter_values(
      p[genes()[static_cast<std::size_t>((d - kTones) / kEffectParameters)].first_byte], byte_of(d));
}

// The anchor: the CMA-ES, the effect types and their walks.
class CmaAnchor {
 public:
  CmaAnchor(const Program& model, std::uint64_t seed)
      : model_(model), cma_(at(model), kStartStep), random_(seed) {
    for (int e = 0; e < 2; ++e)
      types_[static_cast<std::size_t>(e)] = model[genes()[static_cast<std::size_t>(e)].first_byte];
  }

  const std::vector<Program>& breed() {
    now_.clear();
    if (best_) now_.push_back(*best_);
    std::vector<int> walking;
    for (int e = 0; e < 2; ++e)
      if (!settled_[static_cast<std::size_t>(e)]) walking.push_back(e);
    if (best_ && !walking.empty() && cma_.step() <= kRetypeStep)
      for (int r = 0; r < kRetypes; ++r)
        now_.push_back(retype(walking[static_cast<std::size_t>(r) % walking.size()]));
    while (static_cast<int>(now_.size()) < kCandidates) now_.push_back(realise(cma_.sample(random_)));
    programs_.clear();
    for (const Candidate& c : now_) programs_.push_back(c.program);
    return programs_;
  }

  void picked(const std::vector<int>& picks) {
    std::vector<Vector> selected;
    for (int p : picks) selected.push_back(now_[static_cast<std::size_t>(p)].x);
    cma_.update(selected);
    const Candidate& first = now_[static_cast<std::size_t>(picks.front())];
    if (first.effect >= 0) {
      const std::size_t e = static_cast<std::size_t>(first.effect);
      types_[e] = first.program[genes()[e].first_byte];
      settled_[e] = true;
      for (int k = 0; k < kEffectParameters; ++k) {
        const int d = kTones + first.effect * kEffectParameters + k;
        cma_.set_mean(d, first.x[d]);
      }
    }
    best_ = first;
    best_->effect = -1;
  }

 private:
  struct Candidate {
    Program program;
    Vector x;         // its coordinates as the update takes them
    int effect = -1;  // a retype's effect
  };

  // A program's coordinates: each value as a fraction of its range,
  // clipped; a parameter its type does not draw at the middle.
  static Vector at(const Program& p) {
    Vector x;
    for (int d = 0; d < kDimensions; ++d) {
      const int n = values_of(d, p);
      x[d] = n > 1 ? std::clamp(static_cast<double>(p[byte_of(d)]) / (n - 1), 0.0, 1.0) : 0.5;
    }
    return x;
  }

  // The program at coordinates u under the anchor's types: each value
  // rounded and clipped into range; the copied bytes and the parameters a
  // type does not draw the model's. A value the model holds outside its
  // range (the demo bank has many) stands at the range's edge, and a
  // sample there keeps the model's byte, as a climb that leaves the byte
  // unchanged does.
  Candidate realise(const Vector& u) const {
    Candidate c{model_, u};
    for (int e = 0; e < 2; ++e)
      c.program[genes()[static_cast<std::size_t>(e)].first_byte] =
          static_cast<std::int8_t>(types_[static_cast<std::size_t>(e)]);
    for (int d = 0; d < kDimensions; ++d) {
      const int n = values_of(d, c.program);
      c.x[d] = std::clamp(u[d], 0.0, 1.0);
      if (n == 0) continue;
      const int y = byte_of(d);
      const long v = std::clamp<long>(std::lround(u[d] * (n - 1)), 0, n - 1);
      const bool as_model = values_of(d, model_) == n && (model_[y] < 0 || model_[y] >= n) &&
                            v == std::clamp<long>(model_[y], 0, n - 1) && same_type(d, c.program);
      c.program[y] = as_model ? model_[y] : static_cast<std::int8_t>(v);
      if (n > 1) c.x[d] = static_cast<double>(v) / (n - 1);
    }
    return c;
  }

  // Whether coordinate d's effect has the model's type in p (a tone: yes).
  bool same_type(int d, const Program& p) const {
    if (d < kTones) return true;
    const int type_byte = genes()[static_cast<std::size_t>((d - kTones) / kEffectParameters)].first_byte;
    return p[type_byte] == model_[type_byte];
  }

  // The best kept with effect e of the next type of its walk, at middle settings.
  Candidate retype(int e) {
    const std::size_t at_e = static_cast<std::size_t>(e);
    std::vector<int> types;
    for (int t = 0; t < kEffectTypes; ++t)
      if (!is_model_only_type(t) && t != types_[at_e]) types.push_back(t);
    const int type = types[static_cast<std::size_t>(tried_[at_e]++) % types.size()];
    GeneSet keep;
    keep.set(static_cast<std::size_t>(1 - e));
    Candidate c{retyped(best_->program, type, keep, RetypeSettings::Middle), best_->x, e};
    const Vector middle = at(c.program);
    for (int k = 0; k < kEffectParameters; ++k) {
      const int d = kTones + e * kEffectParameters + k;
      if (values_of(d, c.program) > 0) c.x[d] = middle[d];
    }
    return c;
  }

  Program model_;
  Cmaes cma_;
  Random random_;
  std::array<int, 2> types_{};
  std::array<bool, 2> settled_{};
  std::array<int, 2> tried_{};
  std::vector<Candidate> now_;
  std::vector<Program> programs_;
  std::optional<Candidate> best_;
};

}  // namespace

Run climb_yardstick(const Trial& trial, const Bank& bank, int generations, Listener& listener) {
  Run run;
  auto began = std::chrono::steady_clock::now();
  Yardstick y(trial.seed);
  const Program model = copy_of(bank[trial.model]);
  std::vector<Program> candidates;
  for (int i = 0; i < kCandidates; ++i) candidates.push_back(y.mutate(model, 1 + i / 4));
  Program z = model;
  Program best = model;
  for (int g = 0; g < generations; ++g) {
    // The best so far stays where the listener may pick it again.
    if (g > 0) candidates.push_back(best);
    run.ms.push_back(since(began));
    const std::vector<int> picked = listener.picks(candidates);
    auto pick = [&](std::size_t i) {
      return candidates[static_cast<std::size_t>(picked[std::min(i, picked.size() - 1)])];
    };
    const Program a = pick(0), b = pick(1), c = pick(2);
    best = a;
    run.best.push_back(program_distance(a, trial.target));
    if (g + 1 == generations) break;
    began = std::chrono::steady_clock::now();
    auto m = [&](const Program& x, int n) { return y.mutate(x, n); };
    auto plus = [&](const Program& p, const Program& q) { return y.recombine(p, q); };
    auto minus = [&](const Program& p, const Program& q) { return y.extrapolate(p, q); };
    candidates = {m(plus(a, b), 1),  m(plus(a, c), 1),  m(plus(a, plus(b, c)), 1),
                  m(minus(a, b), 2), m(minus(a, c), 2), m(a, 2),
                  m(b, 2),           m(c, 2),           m(minus(a, z), 1),
                  m(minus(b, a), 2), m(minus(c, a), 2), m(minus(b, c), 2),
                  m(minus(c, b), 2), m(minus(b, z), 1), m(minus(c, z), 1),
                  m(plus(b, c), 1)};
    z = a;
  }
  return run;
}

Run climb_cmaes(const Trial& trial, const Bank& bank, int generations, Listener& listener) {
  Run run;
  auto began = std::chrono::steady_clock::now();
  CmaAnchor anchor(copy_of(bank[trial.model]), trial.seed);
  for (int g = 0; g < generations; ++g) {
    const std::vector<Program>& candidates = anchor.breed();
    run.ms.push_back(since(began));
    const std::vector<int> picked = listener.picks(candidates);
    run.best.push_back(program_distance(candidates[static_cast<std::size_t>(picked.front())], trial.target));
    if (g + 1 == generations) break;
    began = std::chrono::steady_clock::now();
    anchor.picked(picked);
  }
  return run;
}

}  // namespace bench
