// The evolving session's own work per generation: the model's chains swept
// over every answer so far, sixteen candidates drawn, the bank rebuilt and
// packed into the dump to send. The send itself (14179 bytes at 3125 a
// second, about 4.5 s) is not the engine's.
#include <benchmark/benchmark.h>

#include <cstring>

#include "evolve/session.h"
#include "timbrale/bank.h"

namespace {

// A bank of 7-bit values with effect types the generator knows.
evolve::Image bench_image(Bank& bank) {
  for (int p = 0; p < kPrograms; ++p) {
    for (int b = 0; b < kProgramBytes; ++b)
      bank[p][b] = static_cast<std::int8_t>((p * 131 + b * 7 + 3) & 0x3F);
    bank[p][11] = static_cast<std::int8_t>((p * 7) % 33);
    bank[p][12] = static_cast<std::int8_t>((p * 5 + 1) % 33);
  }
  evolve::Image image(kDumpBytes, 0);
  image[0] = 0xF0;
  image[kSentinelOffset] = kSentinel;
  pack_bank(bank, image.data());
  return image;
}

// A generation made again (`again`: the chains swept further, new draws)
// after `answers` generations answered with the pick.
void run_generations(benchmark::State& state, const char* pick, int answers) {
  static Bank bank;
  const evolve::Image image = bench_image(bank);
  evolve::Settings settings;
  settings.model = 3;
  settings.seed = 4242;
  settings.script = true;
  evolve::Session session(settings, image, bank);
  session.start();
  for (int answer = 0; answer < answers; ++answer) session.command(pick);
  for (auto _ : state) {
    evolve::Actions actions = session.command("again");
    benchmark::DoNotOptimize(actions.data());
  }
}

// The second generation, and the fortieth: its chains weigh every
// candidate heard, but sweep fewer times the more there are.
void BM_EvolveGenerationOnePick(benchmark::State& state) {
  run_generations(state, "pick 86", 1);
}
BENCHMARK(BM_EvolveGenerationOnePick)->Unit(benchmark::kMillisecond);

void BM_EvolveGenerationThreePicks(benchmark::State& state) {
  run_generations(state, "pick 86 90 97", 1);
}
BENCHMARK(BM_EvolveGenerationThreePicks)->Unit(benchmark::kMillisecond);

void BM_EvolveGenerationThreePicksAt40(benchmark::State& state) {
  run_generations(state, "pick 86 90 97", 39);
}
BENCHMARK(BM_EvolveGenerationThreePicksAt40)->Unit(benchmark::kMillisecond);

}  // namespace
