// Speed of the bank's packing and unpacking, of a full generation run, and
// of steered runs and crosses.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "timbrale/bank.h"
#include "timbrale/run.h"
#include "timbrale/state.h"
#include "timbrale/variation.h"

namespace {

void fill_random(Bank& bank) {
  std::mt19937 gen(3);
  for (auto& program : bank)
    for (auto& b : program) b = static_cast<std::int8_t>(gen() & 0xFF);
}

std::vector<std::uint8_t> random_image() {
  Bank bank;
  fill_random(bank);
  std::vector<std::uint8_t> image(kDumpBytes, 0);
  image[0] = 0xF0;
  image[kSentinelOffset] = kSentinel;
  pack_bank(bank, image.data());
  return image;
}

void BM_UnpackImage(benchmark::State& state) {
  const std::vector<std::uint8_t> image = random_image();
  static Bank bank;
  for (auto _ : state) {
    benchmark::DoNotOptimize(unpack_bank(image.data(), bank));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDumpBytes);
}
BENCHMARK(BM_UnpackImage);

void BM_PackBank(benchmark::State& state) {
  static Bank bank;
  fill_random(bank);
  std::vector<std::uint8_t> image(kDumpBytes, 0);
  for (auto _ : state) {
    pack_bank(bank, image.data());
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kDumpBytes);
}
BENCHMARK(BM_PackBank);

std::time_t fixed_clock() {
  return 1234567;
}

// One run generating all 100 programs from one model.
void BM_GenerateHundredPrograms(benchmark::State& state) {
  reset_state();
  fill_random(parm);
  std::memcpy(parm2, parm, sizeof parm);
  set_clock(fixed_clock);
  model = 0;
  startarg = 0;
  endtarg = 99;
  for (auto _ : state) {
    doit();
    benchmark::DoNotOptimize(parm2);
    benchmark::ClobberMemory();
  }
  set_clock(nullptr);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPrograms);
}
BENCHMARK(BM_GenerateHundredPrograms);

// The same run steered: 100 programs from one model at strength 8 with the
// effects kept and numbered names (generate --strength 8 --keep effects
// --names numbered).
void BM_SteerHundredPrograms(benchmark::State& state) {
  static Bank bank;
  static Bank out;
  fill_random(bank);
  const Steering steering{8, GeneSet().set(0).set(1), true};
  for (auto _ : state) {
    std::memcpy(out, bank, sizeof out);
    generate_range(out, 0, 0, 99, 4242, steering);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPrograms);
}
BENCHMARK(BM_SteerHundredPrograms);

// 98 children of two programs, each mutated at strength 8.
void BM_CrossHundredPrograms(benchmark::State& state) {
  static Bank bank;
  static Bank out;
  fill_random(bank);
  const Steering steering{8, GeneSet(), false};
  for (auto _ : state) {
    std::memcpy(out, bank, sizeof out);
    cross_range(out, bank[0], bank[1], 2, 99, 4242, Crossing{}, steering);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (kPrograms - 2));
}
BENCHMARK(BM_CrossHundredPrograms);

}  // namespace
