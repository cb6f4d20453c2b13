// Programs as text: show's lines and diff's, against programs built here.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "timbrale/genes.h"
#include "timbrale/program_text.h"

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
  // One name, two effects and 16 tones come first. The others are 124 bytes less 10 of name, 2
  // types, 16 parameters and 16 tones, which is 80.
  ASSERT_EQ(lines.size(), 1u + 18u + 8u);  // 80 other bytes: eight rows of ten
  EXPECT_EQ(lines[0], "12  name     Warm Pad 1");
  // Type 9 draws parameters 1, 2, 4, 5 and 6 and copies the rest.
  EXPECT_EQ(lines[1], "12  effect1  type 9  drawn 20=20 21=21 23=23 24=24 25=25  copied 22=-100 26=26 27=27");
  // A type without a table row has nothing to draw, so its eight parameters are listed as copied.
  EXPECT_EQ(lines[2], "12  effect2  type 40 unknown  copied 28=28 29=29 30=30 31=31 32=32 33=33 34=34 35=35");
  EXPECT_EQ(lines[3], "12  tone1    36=36");
  EXPECT_EQ(lines[4], "12  tone2    37=37");
  // Tones come in pairs 11 bytes apart: tone 3 is at 36 + 11 = 47 and tone 16 at 36 + 7 * 11 + 1 =
  // 114.
  EXPECT_EQ(lines[5], "12  tone3    47=47");
  EXPECT_EQ(lines[18], "12  tone16   114=3");
  // Positions that belong to genes are left out, so the row jumps from 10 to 13 and from 19 to 38.
  EXPECT_EQ(lines[19], "12  bytes    10=10 13=13 14=14 15=15 16=16 17=17 18=18 19=19 38=38 39=39");
  EXPECT_EQ(lines[26],
            "12  bytes    112=112 115=115 116=116 117=117 118=118 119=119 120=120 121=121 122=122 123=123");
}

TEST(Show, EffectTypesDrawWhatTheirTableRowSays) {
  struct Case {
    int type;
    const char* effect2;
  };
  for (const Case c : {
           Case{0, "type 0  drawn 28=28 30=30 31=31 32=32  copied 29=29 33=33 34=34 35=35"},
           Case{22, "type 22  drawn 29=29  copied 28=28 30=30 31=31 32=32 33=33 34=34 35=35"},
           Case{28, "type 28  drawn 28=28 29=29 31=31 32=32 33=33 35=35  copied 30=30 34=34"},
           Case{-1, "type -1 unknown  copied 28=28 29=29 30=30 31=31 32=32 33=33 34=34 35=35"},
       }) {
    // The type goes into the second effect, whose parameters are bytes 28 to 35; type 22 draws the
    // second of them, byte 29.
    const std::vector<std::string> lines = show_lines(5, program_with("Bells     ", 0, c.type));
    EXPECT_EQ(lines[2], std::string(" 5  effect2  ") + c.effect2);
  }
}

TEST(Show, NamesAreShownInTheLocaleWithoutControlBytes) {
  // The literal is split because B and C are hex digits: written together, "\x01B" would be the
  // single character 0x1B.
  const std::vector<std::string> lines = show_lines(0, program_with("A\x01"
                                                                    "B\x7F"
                                                                    "C     ",
                                                                    0, 0));
  // Each control byte becomes a space, and the padding at the end is dropped.
  EXPECT_EQ(lines[0], " 0  name     A B C");
}

TEST(DiffValues, EachDifferingGeneWithItsOldAndNewValues) {
  const Program a = program_with("Warm Pad 1", 9, 3);
  Program b = a;
  EXPECT_TRUE(diff_value_lines(40, a, b).empty());
  EXPECT_EQ(diff_line(40, a, b), "");
  // Differs from the old name at positions 7, 8 and 9, which the summary line counts as "name 3".
  std::memcpy(b.data(), "Warm Pa 40", kNameBytes);
  b[11] = 25;
  // The last parameter of the first effect. It shares the effect1 line with the changed type,
  // while the summary counts type and parameter apart.
  b[27] = -100;
  b[47] = 61;
  b[114] = 0;
  b[13] = 5;
  b[123] = -1;
  const std::vector<std::string> expected = {
      "40  name     Warm Pad 1 -> Warm Pa 40",
      "40  effect1  type 9 (20 21 22 23 24 25 26 27) -> type 25 (20 21 22 23 24 25 26 -100)",
      "40  tone3    47 -> 61",
      "40  tone16   114 -> 0",
      "40  byte 13  13 -> 5",
      "40  byte 123 123 -> -1",
  };
  EXPECT_EQ(diff_value_lines(40, a, b), expected);
  EXPECT_EQ(diff_line(40, a, b),
            "40  Warm Pad 1 -> Warm Pa 40: name 3, effect types 1, first effect 1, tone 2, other 2");
}

TEST(DiffLine, GroupsAsDiffAlwaysCountedThem) {
  const Program a = program_with("Bells     ", 1, 2);
  Program b = a;
  b[12] = 4;  // an effect type
  b[28] = 0;  // the second effect
  // Bytes 35 and 36 are neighbours across the border between the second effect and the tones, so a
  // border off by one would change both counts.
  b[35] = 0;
  b[36] = 0;  // tone
  b[10] = 0;  // other
  // Groups without a difference are left out, and an unchanged name is shown once, without an
  // arrow.
  EXPECT_EQ(diff_line(7, a, b), " 7  Bells: effect types 1, second effect 2, tone 1, other 1");
}

}  // namespace
