// Fixtures of the tests of the model and the plan: a program made to
// measure, and a listener who hears distances exactly.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "evolve/model.h"
#include "evolve/plan.h"
#include "timbrale/bank.h"
#include "timbrale/generator.h"
#include "timbrale/genes.h"

namespace evolve_testing {

// A program with its tones at tone_base + 3 t (modulo 100) and these effect
// types, each parameter its type draws in range; every other byte 5.
inline Program program_with(int tone_base, int type1, int type2) {
  Program p{};
  std::fill(p.begin(), p.end(), static_cast<std::int8_t>(5));
  std::copy_n("Test Sound", kNameBytes, p.begin());
  for (int t = 0; t < evolve::kTones; ++t)
    p[genes()[static_cast<std::size_t>(t + evolve::kEffects)].first_byte] =
        static_cast<std::int8_t>((tone_base + 3 * t) % 100);
  const int types[] = {type1, type2};
  for (int e = 0; e < evolve::kEffects; ++e) {
    const Gene& gene = genes()[static_cast<std::size_t>(e)];
    p[gene.first_byte] = static_cast<std::int8_t>(types[e]);
    for (int k = 0; k < kEffectParameters; ++k)
      if (const int n = effect_parameter_values(types[e], gene.parameters + k); n > 0)
        p[gene.parameters + k] = static_cast<std::int8_t>((k * 7 + 2) % n);
  }
  return p;
}

inline std::vector<Program> programs_of(const std::vector<evolve::Candidate>& planned) {
  std::vector<Program> programs;
  for (const evolve::Candidate& c : planned) programs.push_back(c.program);
  return programs;
}

// A listener who hears each candidate at its exact distance from the
// target and picks the `picks` nearest, nearest first.
inline evolve::Ranking ranking_toward(const evolve::Sound& target, const std::vector<Program>& candidates,
                                      int picks = 3) {
  evolve::Ranking ranking;
  for (const Program& c : candidates) ranking.heard.push_back(evolve::sound_of(c));
  std::vector<int> order(candidates.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return evolve::distance(ranking.heard[static_cast<std::size_t>(a)], target) <
           evolve::distance(ranking.heard[static_cast<std::size_t>(b)], target);
  });
  ranking.picks.assign(order.begin(), order.begin() + picks);
  return ranking;
}

// Generations of a session from the model's own plan, each answered by the
// exact listener (`picks` a time): generation 1, then `answers` answers and
// the generation each one breeds. Gives the candidates of the last.
inline std::vector<Program> climb(evolve::Model& model, evolve::Makings& makings, const evolve::Sound& target,
                                  int answers, Engine& engine, int count = 16, int picks = 3) {
  makings.model = &model;
  std::vector<Program> candidates = programs_of(evolve::plan_first(makings, count, engine));
  for (int answer = 0; answer < answers; ++answer) {
    const evolve::Ranking ranking = ranking_toward(target, candidates, picks);
    const Program best = candidates[static_cast<std::size_t>(ranking.picks.front())];
    model.add(ranking);
    makings.reach = model.reach();
    candidates = programs_of(evolve::plan_next(makings, best, "a pick", count, engine));
  }
  return candidates;
}

}  // namespace evolve_testing
