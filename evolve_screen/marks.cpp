/*
 * Holds at most one mark for each program, so a rank and a drop replace each other, and turns the
 * marks into command lines. Giving a program the mark it already has takes it off.
 */
#include "evolve_screen/marks.h"

#include <algorithm>
#include <utility>

namespace evolve_screen {

void Marks::rank(int program, int rank) {
  if (const auto it = marks_.find(program); it != marks_.end() && it->second == rank) {
    marks_.erase(it);
    return;
  }
  // Clears the rank's earlier holder first, so that no two programs share a rank.
  std::erase_if(marks_, [rank](const auto& mark) { return mark.second == rank; });
  marks_[program] = rank;
}

void Marks::drop(int program) {
  if (dropped(program)) {
    marks_.erase(program);
    return;
  }
  marks_[program] = kDropped;
}

std::optional<int> Marks::rank_of(int program) const {
  const auto it = marks_.find(program);
  if (it == marks_.end() || it->second == kDropped) return std::nullopt;
  return it->second;
}

bool Marks::dropped(int program) const {
  const auto it = marks_.find(program);
  return it != marks_.end() && it->second == kDropped;
}

std::vector<std::string> Marks::breeding_lines() const {
  std::string drops;
  std::vector<std::pair<int, int>> picks;  // rank, program
  for (const auto& [program, mark] : marks_) {
    if (mark == kDropped)
      drops += " " + std::to_string(program);
    else
      picks.emplace_back(mark, program);
  }
  // Pairs compare by rank first: (2, 40) and (1, 77) give "pick 77 40".
  std::sort(picks.begin(), picks.end());
  std::vector<std::string> lines;
  if (!drops.empty()) lines.push_back("drop" + drops);
  // Drops without picks go on, to end with a bare "pick".
  if (drops.empty() && picks.empty()) return lines;
  std::string pick = "pick";
  for (const auto& [rank, program] : picks) pick += " " + std::to_string(program);
  lines.push_back(pick);
  return lines;
}

}  // namespace evolve_screen
