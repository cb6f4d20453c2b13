/*
 * Measures how far apart two programs are by summing over genes: a tone gene gives a plain byte
 * difference, an effect a scaled one. sound_distance extends program_distance with the bytes after
 * the name that belong to no gene, so no byte is counted twice.
 */
#include "timbrale/distance.h"

#include <cstdlib>

#include "timbrale/generator.h"
#include "timbrale/genes.h"

namespace {

// The mean |a - b| of two uniform draws over 0 to n - 1.
double mean_random_distance(int n) {
  // For n = 2 the four pairs differ by 0, 1, 1 and 0, and the formula gives 3 / 6 = 0.5.
  return (static_cast<double>(n) * n - 1.0) / (3.0 * n);
}

double effect_distance(ProgramView a, ProgramView b, const Gene& gene) {
  const int type = a[gene.first_byte];
  if (type != b[gene.first_byte]) return kTypeDistance;
  int sum = 0;
  double random_sum = 0;
  for (int k = 0; k < kEffectParameters; ++k) {
    const int y = gene.parameters + k;
    const int n = effect_parameter_values(type, y);
    if (n == 0) continue;
    sum += std::abs(a[y] - b[y]);
    random_sum += mean_random_distance(n);
  }
  // A sum of 10 against a random mean of 20 gives 20, half of kTypeDistance. The test avoids
  // dividing by zero when no parameter can vary.
  return random_sum > 0 ? sum * kTypeDistance / random_sum : 0.0;
}

}  // namespace

double gene_distance(ProgramView a, ProgramView b, int g) {
  if (g < 0 || g >= kGenes) return 0.0;
  const Gene& gene = genes()[g];
  if (gene.kind == GeneKind::Effect) return effect_distance(a, b, gene);
  return std::abs(a[gene.first_byte] - b[gene.first_byte]);
}

double program_distance(ProgramView a, ProgramView b) {
  double sum = 0;
  for (int g = 0; g < kGenes; ++g) sum += gene_distance(a, b, g);
  return sum;
}

double sound_distance(ProgramView a, ProgramView b) {
  double sum = program_distance(a, b);
  for (int y = kNameBytes; y < kProgramBytes; ++y)
    if (!gene_of_byte(y)) sum += std::abs(a[y] - b[y]);
  return sum;
}
