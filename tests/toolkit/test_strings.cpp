// copy_part and the decimal number fields.
#include <gtest/gtest.h>

#include <cstring>

#include "strings/strings.h"
#include "toolkit/toolkit.h"

namespace {

TEST(CopyPart, CutsByPositionAndReportsShortPieces) {
  struct Case {
    const char* source;
    int first, width;
    const char* piece;
    std::uint8_t code;
  };
  // Positions count from 0. Code 1 means the source ran out before width characters: from 4, width
  // 3 finds only "ef". A width of 0 gives code 1 as well.
  const Case cases[] = {
      {"abcdef", 2, 3, "cde", 0}, {"abcdef", 4, 3, "ef", 1}, {"abcdef", 6, 3, "", 1},
      {"abcdef", 5, 1, "f", 0},   {"abcdef", 0, 0, "", 1},   {"abcdef", 200, 3, "", 1},
      {"", 0, 1, "", 1},          {"ab\n", 1, 5, "b\n", 1},  {"abcdef", 0, 255, "abcdef", 1},
  };
  for (const Case& c : cases) {
    char dest[256];
    // The filler makes a missing terminator show up; 256 bytes hold the widest piece, 255
    // characters, and its terminator.
    std::memset(dest, 'X', sizeof dest);
    // 9 is neither result, so a code of 0 must have been written by copy_part.
    error_code = 9;
    copy_part(c.source, dest, static_cast<std::uint8_t>(c.first), static_cast<std::uint8_t>(c.width));
    EXPECT_STREQ(dest, c.piece) << c.source << " from " << c.first << " width " << c.width;
    EXPECT_EQ(error_code, c.code) << c.source << " from " << c.first << " width " << c.width;
  }
}

TEST(DecimalValue, ReadsLikeANumberField) {
  struct Case {
    const char* text;
    int value;
  };
  // Leading blanks are skipped and reading stops at the first non-digit; a sign must touch its
  // digits, so "- 5" is 0. Values too large stop at 2147483647 either side of zero.
  const Case cases[] = {
      {"07", 7},
      {" 7", 7},
      {"7a", 7},
      {"", 0},
      {"  ", 0},
      {"ab", 0},
      {"-5", -5},
      {"+12", 12},
      {"- 5", 0},
      {"1 2", 1},
      {"99999999999999999999", 2147483647},
      {"-99999999999999999999", -2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(decimal_value(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
