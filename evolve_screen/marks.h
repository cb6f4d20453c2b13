// The marks a listener puts on a generation's candidates at the screen
// before breeding from them: a rank among the picks (1 to 5, best first)
// or dropped. They are the screen's own until `n` turns them into the
// prompt's command lines; a new generation starts without any.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace evolve_screen {

constexpr int kMostRanks = 5;  // as many as a pick takes

class Marks {
 public:
  // Program's rank (1 to kMostRanks): the same rank again takes it off; a
  // rank held by another candidate moves here; a drop gives way to it.
  void rank(int program, int rank);
  // Drops program, or takes its drop back; a rank gives way to it.
  void drop(int program);
  void clear() { marks_.clear(); }

  std::optional<int> rank_of(int program) const;
  bool dropped(int program) const;
  bool empty() const { return marks_.empty(); }

  // The command lines that breed the next generation from the marks: the
  // drops ("drop 88 90") first, then the picks best first ("pick 86 91"),
  // or "pick" alone after drops. None without marks.
  std::vector<std::string> breeding_lines() const;

 private:
  static constexpr int kDropped = 0;  // a mark that is no rank
  std::map<int, int> marks_;         // by program: its rank, or kDropped
};

}  // namespace evolve_screen
