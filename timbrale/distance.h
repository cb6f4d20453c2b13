// How far apart two programs are, gene by gene: the measure the evolving
// session's benchmark climbs by.
//   a tone gene    |a - b|, 0 to 99
//   an effect      kTypeDistance when the types differ; under the same type
//                  the sum of |a - b| over the parameter bytes that type
//                  draws, scaled so that two random parameter sets under
//                  that type are kTypeDistance apart on average
// The name and the bytes the generator copies do not count.
//
// How far apart two programs sound, the measure of dups --within: the
// distance over the genes above plus, for each other byte from 10 to 123
// (those the generator copies), |a - b| of its signed values. The name
// does not count. Programs equal in bytes 10 to 123 are 0 apart.
#pragma once

#include <array>
#include <cstdint>

#include "timbrale/bank.h"

constexpr double kTypeDistance = 40.0;

// The distance of gene g (0 to kGenes - 1) between a and b.
double gene_distance(ProgramView a, ProgramView b, int g);
// The sum over all genes.
double program_distance(ProgramView a, ProgramView b);
// The genes' sum and the other bytes of the sound.
double sound_distance(ProgramView a, ProgramView b);

// What a search for the pairs within a distance keeps of each program, to
// rule most pairs out without sound_distance: the sums of the bytes that
// count by their difference (the tone genes and the other bytes), in four
// blocks, and the two effect types.
constexpr int kSketchSums = 4;
struct SoundSketch {
  std::array<int, kSketchSums> sums;
  std::array<std::int8_t, 2> types;
};
SoundSketch sound_sketch(ProgramView program);
// A lower bound of sound_distance(a, b) for the programs of the sketches:
// the differences of the sums, and kTypeDistance for each type that
// differs. A whole number, never above the double sound_distance returns.
int sketch_distance(const SoundSketch& a, const SoundSketch& b);

// A closer lower bound of sound_distance(a, b), cheaper than it: the bytes
// that count by their difference, exactly, and kTypeDistance for each type
// that differs. A whole number, never above the double sound_distance
// returns.
int sound_distance_bound(ProgramView a, ProgramView b);
