// The marks put on candidates at the screen, and the prompt's lines they
// become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evolve_screen/marks.h"

namespace {

using evolve_screen::Marks;

// One key press on one candidate. Rank 0 is this test's own sign for a call of drop(); other
// values go to rank().
struct Step {
  int program;
  int rank;  // 0: x, a drop
};

TEST(Marks, BecomeTheDropsThenThePicksBestFirst) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> lines;
  };
  // A candidate holds one mark at a time and a rank belongs to one candidate, so a new mark
  // replaces the old and the same mark again removes it. Drops are listed by program number: 90
  // then 88 gives "drop 88 90". Drops without ranks still end in a bare "pick".
  const Case cases[] = {
      {"none", {}, {}},
      {"one", {{86, 1}}, {"pick 86"}},
      {"best first whatever the order", {{95, 3}, {86, 1}, {91, 2}}, {"pick 86 91 95"}},
      {"ranks with a gap keep their order", {{91, 4}, {86, 2}}, {"pick 86 91"}},
      {"the same rank again unmarks", {{86, 1}, {86, 1}}, {}},
      {"a rank moves to the candidate given it", {{86, 1}, {91, 1}}, {"pick 91"}},
      {"another rank replaces a rank", {{86, 1}, {86, 2}}, {"pick 86"}},
      {"drops, then pick alone", {{90, 0}, {88, 0}}, {"drop 88 90", "pick"}},
      {"a drop again takes it back", {{88, 0}, {88, 0}}, {}},
      {"a drop replaces a rank", {{86, 1}, {86, 0}}, {"drop 86", "pick"}},
      {"a rank replaces a drop", {{88, 0}, {88, 2}}, {"pick 88"}},
      {"drops and picks", {{86, 1}, {88, 0}, {91, 2}}, {"drop 88", "pick 86 91"}},
  };
  for (const Case& c : cases) {
    Marks marks;
    for (const Step& step : c.steps) {
      if (step.rank == 0)
        marks.drop(step.program);
      else
        marks.rank(step.program, step.rank);
    }
    EXPECT_EQ(marks.breeding_lines(), c.lines) << c.what;
    // Marks that were all taken back have to count as empty, just like marks that were never set.
    EXPECT_EQ(marks.empty(), c.lines.empty()) << c.what;
  }
}

}  // namespace
