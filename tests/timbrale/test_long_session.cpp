// A long working session keeps its memory flat: hundreds of cycles of load,
// generate and save in one run of the program with the shipped menus, the
// heap in use read at the main menu before each cycle. Whatever the first
// cycle sets up, no later one may add to it.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "mylib/menu.h"
#include "platform/headless.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/driver.h"
#include "tools/demo_bank.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes its allocator has handed out and not
// taken back (its own allocator_interface.h, not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using testing_support::ScopedCwd;
using testing_support::TempDir;

constexpr int kCycles = 300;

std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // chunks in use, and those mapped on their own
#endif
}

// One cycle from the main menu back to it: load the offered file (the one
// saved last), a generation run, a save under a new name of the same length.
std::string cycle(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "s%04d.syx", n);
  return "1{Enter}{Enter} 2{Enter}4{Enter}{Enter}5{Enter}3{Enter}" + dump_testing::deletes() + name +
         "{Enter} ";
}

// The key script, reading the heap in use whenever a cycle is about to begin.
class MeasuringKeys : public platform::ScriptBackend {
 public:
  MeasuringKeys(std::vector<platform::Key> keys, std::size_t keys_a_cycle)
      : ScriptBackend(std::move(keys)), keys_a_cycle_(keys_a_cycle) {
    samples_.reserve(kCycles + 1);
  }
  platform::Key wait_key(const platform::Pc& pc) override {
    if (static_cast<std::size_t>(waits()) % keys_a_cycle_ == 0) samples_.push_back(heap_in_use());
    return ScriptBackend::wait_key(pc);
  }
  const std::vector<std::size_t>& samples() const { return samples_; }

 private:
  std::size_t keys_a_cycle_;
  std::vector<std::size_t> samples_;
};

TEST(LongSession, MemoryStaysFlatAfterTheFirstCycle) {
  TempDir dir;
  ScopedCwd cwd(dir.path());
  dir.write("tempfile.syx", make_demo_image());
  testing_support::reset_program();
  set_menu_directories({testing_support::data_dir().string()});

  const std::size_t keys_a_cycle = platform::parse_keys(cycle(0)).size();
  std::string script;
  for (int n = 0; n < kCycles; ++n) script += cycle(n);
  auto* keys = new MeasuringKeys(platform::parse_keys(script), keys_a_cycle);
  {
    platform::ScopedPc machine{std::unique_ptr<platform::Backend>(keys)};
    EXPECT_THROW(run_timbrale(), platform::KeysExhausted);
    EXPECT_EQ(keys->keys_left(), 0u);
    EXPECT_LE(machine->stdout_bytes().size(), 2 * platform::kStdoutKept);
    const std::vector<std::size_t>& samples = keys->samples();
    // At the main menu before each cycle and after the last one.
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(kCycles + 1));
    const std::size_t after_first = samples[1];
    const std::size_t peak = *std::max_element(samples.begin() + 1, samples.end());
    std::printf("heap in use: %zu bytes before the first cycle, %zu after it, at most %zu up to cycle %d\n",
                samples[0], after_first, peak, kCycles);
    EXPECT_EQ(peak, after_first) << "grew by " << peak - after_first << " bytes over " << kCycles - 1
                                 << " cycles";
  }
  EXPECT_TRUE(dir.exists("s0299.syx"));
  EXPECT_EQ(dir.entries().size(), static_cast<std::size_t>(kCycles + 1)) << "a file a save and nothing else";
  reset_menu_engine();
}

}  // namespace
