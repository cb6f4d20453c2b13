// The session's use of the core's breeding: a child program is a mutation
// of one parent, or a cross of two mutated after; both are the core's, the
// same as `generate --strength` and `cross`. Each draw is given its seed.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "timbrale/state.h"

namespace evolve {

using Program = std::array<std::int8_t, kProgramBytes>;

// TEMPORARY until the core's genes are merged.
struct Genes {
  std::uint32_t mask = 0;
};

// Gene names, comma-separated, into genes; false, with why, on a bad name.
bool parse_genes(const char* text, Genes& genes, std::string& why);

// The parent mutated at strength (1 to 100), as program `target` of a run.
Program mutated(const Program& parent, int strength, const Genes& keep, std::uint64_t seed, int target);
// A child of a and b (the name and the other bytes from a), mutated at strength.
Program crossed(const Program& a, const Program& b, int strength, const Genes& keep, std::uint64_t seed,
                int target);
// True when keep holds every gene that breeding changes: no child could differ.
bool keeps_every_gene(const Genes& keep);

// A program by value, and a child against its model, as `show` and
// `diff --values` print them.
std::string shown(const Program& program, int number);
std::string differences(const Program& model, const Program& program, int number);

}  // namespace evolve
