// dups --within over a librarian's worth of dumps: each dump a plain
// generation run of the whole demo bank from one of its programs, searched
// for the sounds within a distance of each other; and sound_distance alone.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "timbrale/bank_edit.h"
#include "timbrale/distance.h"
#include "timbrale/variation.h"
#include "tools/demo_bank.h"

namespace {

// The programs of `dumps` runs: run i from model i % 100, its clock i.
std::vector<Program> generated_dumps(int dumps) {
  Bank demo;
  make_demo_bank(demo);
  std::vector<Program> programs;
  for (int i = 0; i < dumps; ++i) {
    Bank bank;
    std::memcpy(bank, demo, sizeof bank);
    generate_range(bank, i % kPrograms, 0, kPrograms - 1, i + 1, Steering{});
    for (const auto& program : bank) programs.push_back(copy_of(program));
  }
  return programs;
}

// sound_groups at --within 50 over state.range(0) dumps.
void BM_DupsWithin50(benchmark::State& state) {
  const std::vector<Program> programs = generated_dumps(static_cast<int>(state.range(0)));
  const std::vector<ProgramView> views(programs.begin(), programs.end());
  std::size_t groups = 0;
  for (auto _ : state) {
    groups = sound_groups(views, 50.0).size();
    benchmark::DoNotOptimize(groups);
  }
  state.counters["groups"] = static_cast<double>(groups);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0) * kPrograms);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DupsWithin50)
    ->Arg(30)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// One sound_distance between two programs of different runs.
void BM_SoundDistance(benchmark::State& state) {
  const std::vector<Program> programs = generated_dumps(2);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        sound_distance(programs[k % kPrograms], programs[kPrograms + (k * 7) % kPrograms]));
    ++k;
  }
}
BENCHMARK(BM_SoundDistance);

}  // namespace
