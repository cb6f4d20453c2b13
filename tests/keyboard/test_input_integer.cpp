// The integer entry field, driven by scripted keys: the text typed, the
// right-aligned cells, the cursor and the bells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "platform/headless.h"
#include "tests/support/support.h"
#include "toolkit/toolkit.h"

namespace {

using platform::Cell;
using platform::HeadlessPc;

// The attribute of an untouched cell. The attribute of a case has to differ from it, or written
// cells could not be told from blank ones.
constexpr std::uint8_t kBlankScreen = 0x07;
constexpr int kParkedColumn = 70;  // where the cursor stands before the call
constexpr int kParkedRow = 20;

// The tables fill the members by position, so a new one goes at the end with a default.
struct IntegerCase {
  const char* name;
  std::string keys;
  std::string expected_text;
  // Counts refusals: a digit beyond the limit, or a removal when nothing is left. Keys that are
  // merely ignored do not ring.
  int bells;
  // The cells ending at the field's column, right-aligned: text and
  // attributes ('-' untouched, 'A' written with the attribute argument).
  // Every cell to their left and elsewhere stays untouched.
  std::string cells;
  std::string painted;
  // The most digits taken. A leading minus is allowed on top of it, so "-12" fits a field of two
  // digits.
  int digits = 2;
  int column = 34;
  int row = 24;
  int attribute = 10;
  bool bell_on = true;
  // Differs from 0 only where the field has no digits and has to return without touching the
  // script.
  std::size_t keys_unread = 0;
};

std::ostream& operator<<(std::ostream& out, const IntegerCase& c) {
  return out << c.name;
}
std::string case_name(const ::testing::TestParamInfo<IntegerCase>& info) {
  return info.param.name;
}

class InputInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(InputInteger, Enters) {
  const IntegerCase& c = GetParam();
  HeadlessPc pc(c.keys);
  reset_toolkit_settings();
  beep_on = c.bell_on ? 1 : 0;
  pc->int10_set_cursor_position(0, kParkedRow - 1, kParkedColumn - 1);

  // Exactly as large as the caller must make it, filled with leftovers.
  std::vector<char> buffer(static_cast<std::size_t>(c.digits) + 2, 'z');

  try {
    input_integer(static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row),
                  static_cast<std::uint8_t>(c.attribute), static_cast<std::uint8_t>(c.digits), buffer.data());
  } catch (const platform::KeysExhausted&) {
    FAIL() << "the field was still waiting for keys when the script ran out";
  }

  EXPECT_EQ(pc.keys().keys_left(), c.keys_unread);
  EXPECT_EQ(std::string(buffer.data()), c.expected_text);
  // With no digits allowed the call leaves the cursor alone. Otherwise the cursor stays on the
  // field's own column, however long the text is, because the text grows to the left.
  if (c.digits == 0) {
    EXPECT_EQ(pc->cursor_column(), kParkedColumn);
    EXPECT_EQ(pc->cursor_row(), kParkedRow);
  } else {
    EXPECT_EQ(pc->cursor_column(), c.column);
    EXPECT_EQ(pc->cursor_row(), c.row);
  }
  EXPECT_EQ(testing_support::bells_in_stdout(*pc), c.bells);
  EXPECT_EQ(pc->stdout_bytes(), std::string(static_cast<std::size_t>(c.bells), '\a'))
      << "only bells go to standard output";

  // Guards the table itself: a case has to name one attribute for each cell it lists.
  ASSERT_EQ(c.cells.size(), c.painted.size());
  // Three cells ending at column 34 begin at 34 - 3 + 1 = 32. With no cells listed, first is 35,
  // past the field's column, so the whole screen is checked as untouched.
  const int first = c.column - static_cast<int>(c.cells.size()) + 1;
  std::string screen_cells, screen_painted;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int column = 1; column <= platform::kColumns; ++column) {
      const Cell cell = pc->cell(column, row);
      if (row == c.row && column >= first && column <= c.column) {
        screen_cells += static_cast<char>(cell.ch);
        // A cell with an attribute that is neither of the two becomes '?' and so fails the
        // comparison.
        screen_painted += cell.attr == kBlankScreen ? '-' : cell.attr == c.attribute ? 'A' : '?';
      } else {
        EXPECT_EQ(cell.ch, ' ') << "at (" << column << ", " << row << ")";
        EXPECT_EQ(cell.attr, kBlankScreen) << "at (" << column << ", " << row << ")";
      }
    }
  }
  EXPECT_EQ(screen_cells, c.cells);
  EXPECT_EQ(screen_painted, c.painted);
}

// Column 34, row 24, attribute 10 and 2 digits unless a case says otherwise.
const IntegerCase kDigits[] = {
    {"TwoDigitsRightAligned", "12{Enter}", "12", 0, "12", "AA"},
    {"ThirdDigitIsRefused", "123{Enter}", "12", 1, "12", "AA"},
    {"EveryFurtherDigitIsRefused", "12345{Enter}", "12", 3, "12", "AA"},
    {"OneDigit", "7{Enter}", "7", 0, "7", "A"},
    {"LeadingZerosStay", "00{Enter}", "00", 0, "00", "AA"},
    {"EnterAtOnce", "{Enter}", "", 0, "", ""},
    {"FourDigits", "1234{Enter}", "1234", 0, "1234", "AAAA", 4},
    {"FifthOfFourDigitsIsRefused", "12345{Enter}", "1234", 1, "1234", "AAAA", 4},
    {"OtherPlaceAndAttribute", "98{Enter}", "98", 0, "98", "AA", 2, 3, 1, 0x4F},
    {"RightEdgeOfTheScreen", "-905{Enter}", "-905", 0, "-905", "AAAA", 3, 80, 25, 0x1E},
};
// At the right edge, "-905" takes columns 77 to 80 of the last row, with the newest digit at
// column 80 and the sign furthest left.
INSTANTIATE_TEST_SUITE_P(Digits, InputInteger, ::testing::ValuesIn(kDigits), case_name);

// The limit is raised only by a minus typed first, and it lasts as long as the sign does. In
// "-1{BS}234" the sign remains, so 2 and 3 fit and 4 rings. In "-{BS}123" the sign is gone, so 3
// already rings.
const IntegerCase kSign[] = {
    {"MinusRaisesTheLimit", "-12{Enter}", "-12", 0, "-12", "AAA"},
    {"DigitBeyondTheRaisedLimitIsRefused", "-123{Enter}", "-12", 1, "-12", "AAA"},
    {"MinusAfterADigitIsIgnoredSilently", "1-{Enter}", "1", 0, "1", "A"},
    {"MinusAfterADigitDoesNotRaiseTheLimit", "1-23{Enter}", "12", 1, "12", "AA"},
    {"SecondMinusIsIgnoredSilently", "--1{Enter}", "-1", 0, "-1", "AA"},
    {"MinusAlone", "-{Enter}", "-", 0, "-", "A"},
    {"RemovingTheSignDropsTheLimit", "-{BS}123{Enter}", "12", 1, "12", "AA"},
    {"RemovingADigitKeepsTheRaisedLimit", "-1{BS}234{Enter}", "-23", 1, "-23", "AAA"},
    {"RemovingDigitAndSignDropsTheLimit", "-1{BS}{BS}123{Enter}", "12", 1, "12", "AA"},
    {"MinusAcceptedAgainOnceEmpty", "1{BS}-12{Enter}", "-12", 0, "-12", "AAA"},
};
INSTANTIATE_TEST_SUITE_P(Sign, InputInteger, ::testing::ValuesIn(kSign), case_name);

// After a removal the rest moves right, and the cell freed at the left is written as a blank with
// the field's attribute. "12{BS}" therefore shows " 1" with both cells painted, and cells is as
// wide as the longest text typed on the way.
const IntegerCase kRemoving[] = {
    {"BackspaceRemovesTheNewest", "12{BS}{Enter}", "1", 0, " 1", "AA"},
    {"DeleteRemovesTheNewest", "12{Del}{Enter}", "1", 0, " 1", "AA"},
    {"BackspaceOnNothingRings", "{BS}{Enter}", "", 1, "", ""},
    {"DeleteOnNothingRings", "{Del}{Enter}", "", 1, "", ""},
    {"RemovingEverythingThenRinging", "12{BS}{Del}{BS}{Enter}", "", 1, "  ", "AA"},
    {"BackspaceAfterFourDigits", "1234{BS}{Enter}", "123", 0, " 123", "AAAA", 4},
    {"RemoveThenTypeAgain", "123{BS}{BS}45{Enter}", "145", 0, "145", "AAA", 3},
    {"RemovingTheSignWithDigits", "-12{BS}{BS}{Enter}", "-", 0, "  -", "AAA"},
};
INSTANTIATE_TEST_SUITE_P(Removing, InputInteger, ::testing::ValuesIn(kRemoving), case_name);

// Keys without a use here are dropped without a bell, among them '/' and ':', the codes on either
// side of the digits. The arrows do not move within the number, so a 2 typed after {Left} still
// goes at the end.
const IntegerCase kIgnored[] = {
    {"OtherKeysChangeNothingSilently",
     "a+ {Esc}Z{Tab}{Ctrl+C}{Left}{Right}{Up}{Down}{Home}{End}{Ins}{F1}{Enter}", "", 0, "", ""},
    {"OtherKeysBetweenDigits", "1a+ {Esc}{Left}{ShiftTab}2{Enter}", "12", 0, "12", "AA"},
    {"CodesAboveTheDigitsAreIgnored", "/:{#255}{#128}5{Enter}", "5", 0, "5", "A"},
    {"WithoutTheBellRefusalsAreSilent", "{BS}123{Del}{Del}{Del}{Enter}", "", 0, "  ", "AA", 2, 34, 24, 10,
     false},
    {"NoDigitsReturnsAtOnce", "", "", 0, "", "", 0},
    {"NoDigitsReadsNoKey", "1{Enter}", "", 0, "", "", 0, 34, 24, 10, true, 2},
};
INSTANTIATE_TEST_SUITE_P(Ignored, InputInteger, ::testing::ValuesIn(kIgnored), case_name);

TEST(InputIntegerBell, BellSettingIsReadAtEachRefusal) {
  reset_toolkit_settings();
  // The bell goes off once the first key, {BS}, has been delivered but before its refusal is dealt
  // with. Unlike edit_line, this field looks at the setting at that moment, so neither the {BS}
  // nor the refused 3 rings.
  platform::ScopedPc pc(
      std::make_unique<testing_support::BellOffAfterFirstKey>(platform::parse_keys("{BS}123{Enter}")));
  char buffer[4];
  input_integer(34, 24, 10, 2, buffer);
  EXPECT_STREQ(buffer, "12");
  EXPECT_EQ(testing_support::bells_in_stdout(*pc), 0);
  // Puts the global bell setting back, which the backend left turned off.
  reset_toolkit_settings();
}

}  // namespace
