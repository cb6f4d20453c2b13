/*
 * Breeds one program at slot target of a fresh, zeroed bank and returns a copy, so the result does
 * not depend on the local bank.
 */
#include "evolve/breed.h"

#include <algorithm>

#include "timbrale/variation.h"

namespace evolve {

Program mutation(ProgramView parent, const Steering& steering, int seed, int target) {
  Bank bank{};
  std::copy(parent.begin(), parent.end(), bank[target]);
  // The parent sits in the target slot because that number serves as model, start and end alike.
  generate_range(bank, target, target, target, seed, steering);
  return copy_of(bank[target]);
}

Program cross(ProgramView a, ProgramView b, const Steering& steering, int seed, int target,
              const Crossing& crossing) {
  Bank bank{};
  cross_range(bank, a, b, target, target, seed, crossing, steering);
  return copy_of(bank[target]);
}

}  // namespace evolve
