// The session's children, bred by the core exactly as `generate --strength`
// and `cross` breed them: each candidate is program `target` of a one-program
// run of those commands whose seed (the clock, 0 to 65535) the session's
// seed chain draws.
#pragma once

#include <cstdint>

#include "timbrale/bank.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"

namespace evolve {

constexpr int kLastDrawSeed = 65535;

// `generate --model P --start T --end T --strength W --keep K --seed S`'s
// program T, with parent as P; with steering.nudge, `--nudge W` for
// `--strength W`; with steering.retype, `--retype R` too.
Program mutation(ProgramView parent, const Steering& steering, int seed, int target);

// `cross --model A --mate B --start T --end T --strength W --keep K --seed S`'s
// program T (`--nudge W` with steering.nudge): each gene from a or b, half
// and half, the name and the other bytes from a, then mutated or nudged at
// the strength; with crossing a merge (`--merge C`, C's program as
// crossing.base) or a blend (`--blend`), joined or halfway instead.
Program cross(ProgramView a, ProgramView b, const Steering& steering, int seed, int target,
              const Crossing& crossing = {});

}  // namespace evolve
