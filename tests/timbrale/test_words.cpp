// Numbers and words as the commands and the evolving session read them.
#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

#include "timbrale/words.h"

namespace {

TEST(Words, NumbersAreDigitsOnlyWithinTheirRange) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {"0", 0},
      {"99", 99},
      {"007", 7},
      {"100", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5x", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_number(c.text, 0, 99), c.value) << "'" << c.text << "'";
}

// A mistyped word and the known word it is taken for: near means at most
// two edits and fewer than half its letters.
TEST(Words, AMistypedWordIsTakenForTheNearestKnownOne) {
  const std::vector<std::string_view> known = {"list", "generate", "cross", "copy", "show", "swap", "send"};
  struct Case {
    const char* word;
    std::optional<std::string_view> nearest;
  };
  const Case cases[] = {
      {"lsit", "list"},          // two neighbours swapped: one edit
      {"generat", "generate"},   // a letter dropped
      {"genrate", "generate"},   // a letter dropped
      {"geneRate", "generate"},  // a letter changed
      {"crosss", "cross"},       // a letter added
      {"gnerata", "generate"},   // two edits in seven letters
      {"shw", "show"},
      {"sho", "show"},
      {"swop", "swap"},
      {"sned", "send"},
      {"cpy", "copy"},
      {"list", std::nullopt},  // known already
      {"xyz", std::nullopt},   // near none
      {"ls", std::nullopt},    // two edits of two letters is not fewer than half
      {"lst", "list"},         // one edit of three letters
      {"", std::nullopt},
      {"generateeee", std::nullopt},  // three edits
  };
  for (const Case& c : cases) EXPECT_EQ(nearest_word(c.word, known), c.nearest) << "'" << c.word << "'";
}

}  // namespace
