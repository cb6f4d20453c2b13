// Numbers and words as the commands and the evolving session read them.
#include <gtest/gtest.h>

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

}  // namespace
