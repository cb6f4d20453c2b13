#include "timbrale/run.h"

#include <algorithm>
#include <cstring>

#include "timbrale/generator.h"
#include "timbrale/state.h"

namespace {

std::time_t calendar_time() {
  return std::time(nullptr);
}

ClockFunction clock_function = calendar_time;

std::time_t fixed_clock = 0;  // what the clock reads during doit_at

std::time_t read_fixed_clock() {
  return fixed_clock;
}

bool in_bank(int program) {
  return program >= 0 && program < kPrograms;
}

}  // namespace

void set_clock(ClockFunction clock) {
  clock_function = clock != nullptr ? clock : calendar_time;
}

void genset(std::int16_t q) {
  if (!in_bank(q)) return;  // no such row
  const Program row = generated_program(capparm, seed);
  std::memcpy(parm2[q], row.data(), kProgramBytes);
}

void regen(std::int16_t x) {
  seed = seed == 0 ? seed_from_clock(clock_function()) : next_seed(seed);
  genset(x);
}

// Program numbers outside 0 to 99 never reach the banks. A model outside the
// bank leaves nothing to generate from: capparm keeps the previous model, so
// generating from it would write programs the user did not ask for; the run
// therefore generates nothing. A target range reaching outside the bank is
// cut down to its part inside (which also keeps the loop finite when endtarg
// is 32767). Either way the run ends like every run: saveflag 1, seed 0.
void doit() {
  if (in_bank(model)) {
    std::memcpy(capparm, parm[model], sizeof capparm);
    const int first = std::max<int>(startarg, 0);
    const int last = std::min<int>(endtarg, kPrograms - 1);
    for (int x = first; x <= last; ++x) regen(static_cast<std::int16_t>(x));
  }
  saveflag = 1;
  seed = 0;
}

void doit_at(std::time_t clock) {
  const ClockFunction previous = clock_function;
  fixed_clock = clock;
  clock_function = read_fixed_clock;
  doit();
  clock_function = previous;
}
