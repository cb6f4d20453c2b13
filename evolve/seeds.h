// The session's seed chain: every draw of a session comes from it, so that
// the same seed and the same commands give the same banks on every machine.
// SplitMix64, fully specified here rather than taken from the standard
// library, whose engines' uses differ between implementations.
#pragma once

#include <cstdint>

namespace evolve {

class SeedChain {
 public:
  explicit SeedChain(std::uint64_t start) : state_(start) {}

  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

}  // namespace evolve
