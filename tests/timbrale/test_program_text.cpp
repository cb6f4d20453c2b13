// Programs as text: show's lines and diff's, against programs built here.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "timbrale/genes.h"
#include "timbrale/program_text.h"
#include "timbrale/text_lines.h"

namespace {

// A program whose every byte is its position, with a name and two effect
// types chosen by the test.
Program program_with(const char* name, int first_type, int second_type) {
  Program program;
  // Positions end at 123 and fit a signed byte, so a line such as "36=36" proves that the value
  // came from the right place. The name and types must be written after this loop, which fills
  // their bytes too.
  for (int y = 0; y < kProgramBytes; ++y) program[y] = static_cast<std::int8_t>(y);
  std::memcpy(program.data(), name, kNameBytes);
  program[11] = static_cast<std::int8_t>(first_type);
  program[12] = static_cast<std::int8_t>(second_type);
  return program;
}

TEST(Show, OneGeneALineThenTheOtherBytesByPosition) {
  Program program = program_with("Warm Pad 1", 9, 40);
  program[22] = -100;  // signed, as the bank holds it
  program[114] = 3;
  const std::vector<std::string> lines = show_lines(12, program);
  // Effect 1 is carried on to a second line; 80 other bytes: twelve rows of seven.
  ASSERT_EQ(lines.size(), 1u + 20u + 12u);
  EXPECT_EQ(lines[0], "12 name     Warm Pad 1");
  // Type 9 draws parameters 1, 2, 4, 5 and 6 and copies the rest.
  EXPECT_EQ(lines[1], "12 effect1  type 9 drawn 20=20 21=21 23=23 24=24 25=25");
  EXPECT_EQ(lines[2], "            copied 22=-100 26=26 27=27");
  EXPECT_EQ(lines[3], "12 effect2  type 40 unknown");
  EXPECT_EQ(lines[4], "            copied 28=28 29=29 30=30 31=31 32=32 33=33 34=34 35=35");
  EXPECT_EQ(lines[5], "12 tone1    36=36");
  EXPECT_EQ(lines[6], "12 tone2    37=37");
  EXPECT_EQ(lines[7], "12 tone3    47=47");
  EXPECT_EQ(lines[20], "12 tone16   114=3");
  EXPECT_EQ(lines[21], "12 bytes    10=10 13=13 14=14 15=15 16=16 17=17 18=18");
  EXPECT_EQ(lines[32], "12 bytes    121=121 122=122 123=123");
}

// A field's text as one line: its first line and those it is carried on
// to (which begin with more blanks than a number), joined by one blank.
std::string field_text(const std::vector<std::string>& lines, std::size_t first) {
  std::string text = lines.at(first);
  for (std::size_t i = first + 1; i < lines.size() && lines[i].starts_with("   "); ++i)
    text += " " + lines[i].substr(lines[i].find_first_not_of(' '));
  return text;
}

TEST(Show, EffectTypesDrawWhatTheirTableRowSays) {
  struct Case {
    int type;
    const char* effect2;
  };
  for (const Case c : {
           Case{0, "type 0 drawn 28=28 30=30 31=31 32=32 copied 29=29 33=33 34=34 35=35"},
           Case{22, "type 22 drawn 29=29 copied 28=28 30=30 31=31 32=32 33=33 34=34 35=35"},
           Case{28, "type 28 drawn 28=28 29=29 31=31 32=32 33=33 35=35 copied 30=30 34=34"},
           Case{-1, "type -1 unknown copied 28=28 29=29 30=30 31=31 32=32 33=33 34=34 35=35"},
       }) {
    const std::vector<std::string> lines = show_lines(5, program_with("Bells     ", 0, c.type));
    EXPECT_EQ(field_text(lines, 2), std::string(" 5 effect2  ") + c.effect2);
  }
}

TEST(Show, NamesAreShownInTheLocaleWithoutControlBytes) {
  const std::vector<std::string> lines = show_lines(0, program_with("A\x01"
                                                                    "B\x7F"
                                                                    "C     ",
                                                                    0, 0));
  EXPECT_EQ(lines[0], " 0 name     A B C");
}

TEST(DiffValues, EachDifferingGeneWithItsOldAndNewValues) {
  const Program a = program_with("Warm Pad 1", 9, 3);
  Program b = a;
  EXPECT_TRUE(diff_value_lines(40, a, b).empty());
  EXPECT_TRUE(diff_lines(40, a, b).empty());
  std::memcpy(b.data(), "Warm Pa 40", kNameBytes);
  b[11] = 25;
  b[27] = -100;
  b[47] = 61;
  b[114] = 0;
  b[13] = 5;
  b[123] = -1;
  const std::vector<std::string> expected = {
      "40 name     Warm Pad 1 -> Warm Pa 40",
      "40 effect1  type 9 (20 21 22 23 24 25 26 27)",
      "            -> type 25 (20 21 22 23 24 25 26 -100)",
      "40 tone3    47 -> 61",
      "40 tone16   114 -> 0",
      "40 byte 13  13 -> 5",
      "40 byte 123 123 -> -1",
  };
  EXPECT_EQ(diff_value_lines(40, a, b), expected);
  EXPECT_EQ(diff_lines(40, a, b),
            (std::vector<std::string>{"40 Warm Pad 1 -> Warm Pa 40: name 3, effect types 1, first effect 1, tone 2,",
                                      "   other 2"}));
}

TEST(DiffLine, GroupsAsDiffAlwaysCountedThem) {
  const Program a = program_with("Bells     ", 1, 2);
  Program b = a;
  b[12] = 4;  // an effect type
  b[28] = 0;  // the second effect
  b[35] = 0;
  b[36] = 0;  // tone
  b[10] = 0;  // other
  EXPECT_EQ(diff_lines(7, a, b),
            std::vector<std::string>{" 7 Bells: effect types 1, second effect 2, tone 1, other 1"});
}

// A program of the widest values: every byte -128 (effect types outside
// the table too), and a name of ten letters.
Program widest_program(const char* name) {
  Program program;
  program.fill(-128);
  std::memcpy(program.data(), name, kNameBytes);
  return program;
}

// Each line within the output width, and each of its values whole: with
// every byte -128 or 127, a value split at a line's end would leave pieces
// such as "20=-12" and "8" or "(-1" and "28".
void expect_whole_within(const std::vector<std::string>& lines) {
  const std::regex whole(R"(\d+=-128|\(?(-128|127)\)?|\d+,?|[A-Za-z]+\d*:?,?|->)");
  for (const std::string& line : lines) {
    EXPECT_LE(columns_of(line), kOutputColumns) << line;
    std::istringstream words(line);
    for (std::string word; words >> word;) EXPECT_TRUE(std::regex_match(word, whole)) << word << " in " << line;
  }
}

TEST(OutputWidth, TheWidestValuesKeepWithinTheLinesAndWhole) {
  const Program a = widest_program("WWWWWWWWWW");
  Program b = widest_program("MMMMMMMMMM");
  for (int y = kNameBytes; y < kProgramBytes; ++y) b[y] = 127;
  expect_whole_within(show_lines(99, a));
  expect_whole_within(diff_value_lines(99, a, b));
  expect_whole_within(diff_value_lines(99, b, a));
  const std::vector<std::string> diff = diff_lines(99, a, b);
  expect_whole_within(diff);
  // Carried on between two groups, under the name.
  EXPECT_EQ(diff, (std::vector<std::string>{
                      "99 WWWWWWWWWW -> MMMMMMMMMM: name 10, effect types 2, first effect 8,",
                      "   second effect 8, tone 16, other 80"}));
}

}  // namespace
