// Sets of programs as a user names them: numbers, ranges, a word of names.
#include <gtest/gtest.h>

#include <cstring>

#include "timbrale/program_set.h"

namespace {

// Four names repeat through the bank. "Warm Pad 1" falls on programs 0, 4, 8 and so on, "glass PAD
// " on 2, 6, 10, so a search for "pad" finds the 50 even numbers. Each name is padded with blanks
// to its full width, as no terminator is copied.
const Bank& named_bank() {
  static Bank bank{};
  // A static's initialiser runs once, so the bank is filled on the first call only.
  static const bool made = [] {
    const char* names[] = {"Warm Pad 1", "Bass One  ", "glass PAD ", "Bell      "};
    for (int p = 0; p < kPrograms; ++p) std::memcpy(bank[p], names[p % 4], kNameBytes);
    return true;
  }();
  (void)made;
  return bank;
}

TEST(ProgramSet, NumbersRangesAndWords) {
  struct Case {
    const char* text;
    std::vector<int> programs;  // empty with an error
    const char* error;
  };
  // Expected sets are in rising order without repeats: "3,3,1-2" gives 1, 2, 3.
  const Case cases[] = {
      {"5", {5}, ""},
      {"3,3,1-2", {1, 2, 3}, ""},
      {"97-99,0", {0, 97, 98, 99}, ""},
      {"name:pad", {}, ""},  // filled below: 0, 2, 4, 6...
      {"name:", {}, "'name:' without a word"},
      {"40-3", {}, "'40-3' runs backward"},
      {"100", {}, "'100' is not a program or a range of programs from 0 to 99"},
      {"", {}, "an empty item"},
      {"1,,2", {}, "an empty item"},
      {"1-", {}, "'1-' is not a program"},
      {"x", {}, "'x' is not a program"},
  };
  for (const Case& c : cases) {
    const Result<ProgramSet> set = parse_program_set(c.text, named_bank());
    // An empty error text marks a case that must parse.
    if (*c.error != '\0') {
      ASSERT_FALSE(set.ok()) << c.text;
      EXPECT_EQ(set.fault().kind, FaultKind::Usage) << c.text;
      // Only the beginning is compared, so the message may go on after it.
      EXPECT_TRUE(set.error().starts_with(c.error)) << c.text << ": " << set.error();
      continue;
    }
    ASSERT_TRUE(set.ok()) << c.text << ": " << set.error();
    if (std::string_view(c.text).starts_with("name:")) {
      EXPECT_TRUE(set->by_name);
      ASSERT_EQ(set->programs.size(), 50u) << "any case: 'Pad' and 'PAD'";
      for (int p : set->programs) EXPECT_EQ(p % 2, 0) << p;
    } else {
      EXPECT_FALSE(set->by_name);
      EXPECT_EQ(set->programs, c.programs) << c.text;
    }
  }
}

}  // namespace
