#include "evolve/breed.h"

namespace evolve {

// TEMPORARY stand-ins until the core's genes are merged.
Program mutated(const Program& parent, int strength, const Genes&, std::uint64_t seed, int target) {
  Program child = parent;
  const int flips = 1 + static_cast<int>(seed % 3) + strength / 20;
  for (int i = 0; i < flips; ++i) {
    const int at = 36 + static_cast<int>((seed >> (8 * i)) % 80);
    child[at] = static_cast<std::int8_t>((child[at] + 1 + target + i) % 100);
  }
  return child;
}

Program crossed(const Program& a, const Program& b, int strength, const Genes& keep, std::uint64_t seed,
                int target) {
  Program child = a;
  for (int at = 36; at < 60; ++at) child[at] = b[at];
  return mutated(child, strength, keep, seed, target);
}

bool parse_genes(const char*, Genes&, std::string&) {
  return true;
}

bool keeps_every_gene(const Genes& keep) {
  return keep.mask == 0x3FFFF;
}

std::string shown(const Program&, int number) {
  return std::to_string(number) + "\n";
}

std::string differences(const Program&, const Program&, int number) {
  return std::to_string(number) + "\n";
}

}  // namespace evolve
