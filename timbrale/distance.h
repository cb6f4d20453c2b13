// How far apart two programs are, gene by gene: the measure the evolving
// session's benchmark climbs by and that finding near duplicates uses.
//   a tone gene    |a - b|, 0 to 99
//   an effect      kTypeDistance when the types differ; under the same type
//                  the sum of |a - b| over the parameter bytes that type
//                  draws, scaled so that two random parameter sets under
//                  that type are kTypeDistance apart on average
// The name and the bytes the generator copies do not count.
#pragma once

#include "timbrale/bank.h"

constexpr double kTypeDistance = 40.0;

// The distance of gene g (0 to kGenes - 1) between a and b.
double gene_distance(ProgramView a, ProgramView b, int g);
// The sum over all genes.
double program_distance(ProgramView a, ProgramView b);
