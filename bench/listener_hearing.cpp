// Who listens: how each kind of listener hears a candidate and ranks a
// generation.
//
// A listener ranks the candidates by the distance it hears to the sound it
// wants, nearest first, and picks as many as it picks. Its misjudging
// multiplies each distance by (1 + s N(0, 1)), drawn anew at each hearing;
// picking at random, a generation's whole ranking is random. Each listener
// draws from a source of its own, seeded apart from the recipes' seeds.
//
// Hearing in pairs: the sixteen tone genes in pairs (tone1 and tone2, tone3
// and tone4, ...; side by side in the program, as the two values of one
// voice), each pair heard through the sum and the difference of its two
// offsets d1 and d2 from the target, the sum three times as strongly:
//   c (3 |d1 + d2| + |d1 - d2|) / 4
// with c chosen so that over random pairs of programs it agrees on
// average with |d1| + |d2|. The wanted sound is still the only one heard at
// 0, but a tone's best value now depends on its mate's: with its mate 10
// too high, a tone sounds nearer 10 too low than right, so a climb that
// takes each gene's distance as its own is misled while a step of the pair
// together along d1 = -d2 is heard a quarter as strongly. The effects are
// heard as program_distance has them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>

#include "bench/listener.h"
#include "timbrale/distance.h"

namespace bench {

double Random::uniform() {
  return static_cast<double>(engine_.next() >> 11) * 0x1.0p-53;
}

double Random::normal() {
  const double u = 1.0 - uniform();  // (0, 1]
  const double v = uniform();
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

std::uint64_t seed_of(std::initializer_list<std::uint64_t> parts) {
  std::uint64_t state = 0x243F6A8885A308D3ull;
  for (std::uint64_t part : parts) state = Engine(state ^ part).next();
  return state;
}

namespace {

// clang-format off
constexpr ListenerKind kListeners[] = {
    {"one",      1, 0.00, 0.0, Hearing::Plain},
    {"two",      2, 0.00, 0.0, Hearing::Plain},
    {"exact",    3, 0.00, 0.0, Hearing::Plain},
    {"noise15",  3, 0.15, 0.0, Hearing::Plain},
    {"noise30",  3, 0.30, 0.0, Hearing::Plain},
    {"random",   3, 0.00, 0.2, Hearing::Plain},
    {"pairs",    3, 0.00, 0.0, Hearing::Pairs},
    {"musician", 2, 0.15, 0.1, Hearing::Weighted},
};
// clang-format on

constexpr int kFirstTone = 2;  // genes 2 to 17 are tone1 to tone16
constexpr int kTones = kGenes - kFirstTone;
constexpr int kToneValues = 100;
constexpr int kStrongTones = 4;
constexpr double kStrongWeight = 4.0;
constexpr double kSumWeight = 0.75;  // of a pair's sum; the difference takes the rest

// c above: 2 E|d| / E|d1 + d2| for independent offsets d between two
// uniform draws over 0 to 99 (E|d1 + d2| = E|d1 - d2| by symmetry).
double pair_scale() {
  std::vector<double> p(2 * kToneValues - 1);  // p[d + 99]: the chance of offset d
  for (int a = 0; a < kToneValues; ++a)
    for (int b = 0; b < kToneValues; ++b) p[static_cast<std::size_t>(a - b + kToneValues - 1)] += 1.0;
  for (double& x : p) x /= kToneValues * kToneValues;
  double single = 0, sum = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int d1 = static_cast<int>(i) - (kToneValues - 1);
    single += p[i] * std::abs(d1);
    for (std::size_t j = 0; j < p.size(); ++j)
      sum += p[i] * p[j] * std::abs(d1 + static_cast<int>(j) - (kToneValues - 1));
  }
  return 2 * single / sum;
}

}  // namespace

std::span<const ListenerKind> listener_kinds() {
  return kListeners;
}

const ListenerKind& listener_kind(std::string_view name) {
  return *std::find_if(std::begin(kListeners), std::end(kListeners),
                       [&](const ListenerKind& kind) { return name == kind.name; });
}

Listener::Listener(const ListenerKind& kind, const Program& target, std::uint64_t seed)
    : kind_(kind), target_(target), random_(seed) {
  weight_.fill(1.0);
  if (kind_.hearing != Hearing::Weighted) return;
  std::array<int, kTones> tones{};
  std::iota(tones.begin(), tones.end(), kFirstTone);
  for (int i = 0; i < kStrongTones; ++i) {
    std::swap(tones[static_cast<std::size_t>(i)],
              tones[static_cast<std::size_t>(i + random_.below(kTones - i))]);
    weight_[static_cast<std::size_t>(tones[static_cast<std::size_t>(i)])] = kStrongWeight;
  }
}

double Listener::heard(const Program& candidate) const {
  if (kind_.hearing != Hearing::Pairs) {
    double sum = 0;
    for (int g = 0; g < kGenes; ++g)
      sum += weight_[static_cast<std::size_t>(g)] * gene_distance(candidate, target_, g);
    return sum;
  }
  static const double scale = pair_scale();
  double sum = 0;
  for (int g = 0; g < kFirstTone; ++g) sum += gene_distance(candidate, target_, g);
  for (int g = kFirstTone; g < kGenes; g += 2) {
    const int a = genes()[static_cast<std::size_t>(g)].first_byte;
    const int b = genes()[static_cast<std::size_t>(g + 1)].first_byte;
    const int d1 = candidate[a] - target_[a];
    const int d2 = candidate[b] - target_[b];
    sum += scale * (kSumWeight * std::abs(d1 + d2) + (1 - kSumWeight) * std::abs(d1 - d2));
  }
  return sum;
}

std::vector<int> Listener::picks(std::span<const Program> candidates) {
  const int count = static_cast<int>(candidates.size());
  std::vector<int> order(candidates.size());
  std::iota(order.begin(), order.end(), 0);
  if (kind_.at_random > 0 && random_.uniform() < kind_.at_random) {
    for (int i = 0; i < std::min(kind_.picks, count); ++i)
      std::swap(order[static_cast<std::size_t>(i)],
                order[static_cast<std::size_t>(i + random_.below(count - i))]);
  } else {
    std::vector<double> distance;
    for (const Program& candidate : candidates) {
      double d = heard(candidate);
      if (kind_.misjudging > 0) d *= 1.0 + kind_.misjudging * random_.normal();
      distance.push_back(d);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return distance[static_cast<std::size_t>(a)] < distance[static_cast<std::size_t>(b)];
    });
  }
  order.resize(static_cast<std::size_t>(std::min(kind_.picks, count)));
  return order;
}

}  // namespace bench
