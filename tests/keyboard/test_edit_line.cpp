// The line editor, driven by scripted keys: the edited buffer, the status,
// the cursor, every cell of the screen and the bells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "platform/headless.h"
#include "tests/support/support.h"
#include "toolkit/toolkit.h"

namespace {

using platform::Cell;
using platform::HeadlessPc;

// Also the attribute of the blank screen, so a '-' in painted means that the editor did not
// recolour the cell, whether or not text was shown there.
constexpr std::uint8_t kShown = 0x07;  // the attribute of the text the caller shows
// Put in error_code before the call. It is none of the expected statuses, so a call that returns
// without setting a status fails the case.
constexpr std::uint8_t kSentinelStatus = 0xEE;
// No case has its field here, so a cursor still at this place was not moved.
constexpr int kParkedColumn = 70;  // where the cursor stands before the call
constexpr int kParkedRow = 20;

// The tables fill these members by position and leave out defaulted ones at the end. A new member
// belongs at the end with a default; put anywhere else, it would shift the values in the rows.
struct EditCase {
  const char* name;
  std::string text;  // the buffer's text, also shown in the field before the call
  std::string keys;
  std::string expected_text;
  // 0 after Enter, or when the call has nothing to edit; 1 when the text is longer than the field;
  // 2 when the exit key ended the editing.
  int status;
  // A column of the screen, not an index into the text: after "abc" in a field at column 10 it is
  // 13.
  int cursor_column;  // 0: the cursor has not moved
  int bells;
  // The field's cells afterwards (or those of the shown text, if longer),
  // padded with blanks...
  std::string field;
  // ...and their attributes: '-' as shown before the call, 'A' painted by the
  // editor with its attribute argument; padded with '-'.
  std::string painted;
  int width = 12;
  int start = 0;
  // Works together with exit_kind: with 1 it is compared with an ordinary character code, with 0
  // with the code of an extended key. 75 with kind 0 is the Left key, while a typed K, which is
  // also 75, is just inserted.
  int exit_key = 0;
  int exit_kind = 0;
  // 'U' and 'u' turn letters into capitals, 'L' and 'l' into small ones; 'x' keeps them as typed.
  char case_mode = 'x';
  int column = 10;
  int row = 5;
  // Has to differ from kShown, or the cells painted by the editor would be read back as untouched.
  int attribute = 0x1E;
  bool bell_on = true;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the report
// would show the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const EditCase& c) {
  return out << c.name;
}
// Becomes part of the test's name, so each name in a table has to be unique and made of letters,
// digits and underscores.
std::string case_name(const ::testing::TestParamInfo<EditCase>& info) {
  return info.param.name;
}

// Shows text at (column, row) the way the caller does before editing.
void show(platform::Pc& pc, const std::string& text, int column, int row) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A row takes 160 bytes, 80 cells of a character and an attribute. The field at column 10, row
    // 5 begins at 4 * 160 + 9 * 2 = 658.
    const auto offset = static_cast<std::size_t>((row - 1) * 160 + (column - 1 + static_cast<int>(i)) * 2);
    // The character goes in the low byte and the attribute in the high one, so 'a' is stored as
    // 0x0761. The cast to an unsigned byte keeps a code above 127 from being sign-extended over
    // the attribute.
    pc.store_word(platform::kTextSegment, offset,
                  static_cast<std::uint16_t>(static_cast<std::uint8_t>(text[i]) | kShown << 8));
  }
}

class EditLine : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditLine, Edits) {
  const EditCase& c = GetParam();
  HeadlessPc pc(c.keys);
  // The reset goes first, so that the bell setting and the sentinel put in place after it are what
  // the editor finds.
  reset_toolkit_settings();
  beep_on = c.bell_on ? 1 : 0;
  error_code = kSentinelStatus;
  // Row or column 0 lies off the screen, and the offset computed from it could fall before the
  // start of the text segment.
  if (c.row >= 1 && c.column >= 1) show(*pc, c.text, c.column, c.row);
  // The BIOS call counts rows and columns from 0, while the cursor checks below count from 1.
  pc->int10_set_cursor_position(0, kParkedRow - 1, kParkedColumn - 1);

  // Exactly as large as the caller must make it, so that a store beyond it shows.
  std::vector<char> buffer(std::max<std::size_t>(static_cast<std::size_t>(c.width) + 1, c.text.size() + 1));
  std::memcpy(buffer.data(), c.text.c_str(), c.text.size() + 1);

  try {
    edit_line(buffer.data(), static_cast<std::uint8_t>(c.column), static_cast<std::uint8_t>(c.row),
              static_cast<std::uint8_t>(c.attribute), static_cast<std::uint8_t>(c.width),
              static_cast<std::uint8_t>(c.start), static_cast<std::uint8_t>(c.exit_key),
              static_cast<std::uint8_t>(c.exit_kind), static_cast<std::uint8_t>(c.case_mode));
  } catch (const platform::KeysExhausted&) {
    // Running out of keys means that the last key of the script did not end the call, so the
    // checks below would look at a half-finished edit.
    FAIL() << "the editor was still waiting for keys when the script ran out";
  }

  // The opposite mistake: keys left over mean that an earlier key ended the call.
  EXPECT_EQ(pc.keys().keys_left(), 0u) << "the editor ended before the last key";
  EXPECT_EQ(std::string(buffer.data()), c.expected_text);
  EXPECT_EQ(error_code, c.status);
  if (c.cursor_column == 0) {
    EXPECT_EQ(pc->cursor_column(), kParkedColumn);
    EXPECT_EQ(pc->cursor_row(), kParkedRow);
  } else {
    EXPECT_EQ(pc->cursor_column(), c.cursor_column);
    EXPECT_EQ(pc->cursor_row(), c.row);
  }
  EXPECT_EQ(testing_support::bells_in_stdout(*pc), c.bells);
  EXPECT_EQ(pc->stdout_bytes(), std::string(static_cast<std::size_t>(c.bells), '\a'))
      << "only bells go to standard output";

  // The cells the field and the shown text cover; everything else stays blank.
  const bool on_screen = c.row >= 1 && c.column >= 1;
  // A text longer than its field was still shown in full, so the comparison has to reach its end.
  // A field off the screen covers no cells, and then the whole screen must be blank.
  const int span = on_screen ? std::max(c.width, static_cast<int>(c.text.size())) : 0;
  std::string field = c.field;
  // Tables may leave out trailing blanks and dashes: "abc" in a field of 12 is filled up with nine
  // blanks here.
  field.resize(static_cast<std::size_t>(span), ' ');
  std::string painted = c.painted;
  painted.resize(static_cast<std::size_t>(span), '-');
  std::string screen_field, screen_painted;
  for (int row = 1; row <= platform::kRows; ++row) {
    for (int column = 1; column <= platform::kColumns; ++column) {
      const Cell cell = pc->cell(column, row);
      const bool in_field = row == c.row && column >= c.column && column < c.column + span;
      if (in_field) {
        screen_field += static_cast<char>(cell.ch);
        // Any attribute other than the two known ones becomes '?', which no table expects, so a
        // wrong colour fails the case.
        screen_painted += cell.attr == kShown ? '-' : cell.attr == c.attribute ? 'A' : '?';
      } else {
        EXPECT_EQ(cell.ch, ' ') << "outside the field at (" << column << ", " << row << ")";
        EXPECT_EQ(cell.attr, kShown) << "outside the field at (" << column << ", " << row << ")";
      }
    }
  }
  EXPECT_EQ(screen_field, field);
  EXPECT_EQ(screen_painted, painted);
}

// Field at column 10, row 5, width 12, attribute 1Eh unless a case says otherwise.
const EditCase kTyping[] = {
    {"TypingIntoAnEmptyField", "", "abc{Enter}", "abc", 0, 13, 0, "abc", "AAA"},
    {"InsertionAtTheStartRepaintsTheWholeText", "abc", "X{Enter}", "Xabc", 0, 11, 0, "Xabc", "AAAA"},
    {"InsertionInTheMiddleRepaintsFromTheNewCharacter", "abc", "X{Enter}", "aXbc", 0, 12, 0, "aXbc", "-AAA",
     12, 1},
    {"StartIndexBeyondTheTextPutsTheCursorAfterIt", "abc", "d{Enter}", "abcd", 0, 14, 0, "abcd", "---A", 12,
     50},
    {"LastCellTakesTheCharacterAndKeepsTheCursor", "abcdefghijk", "L{Enter}", "abcdefghijkL", 0, 21, 0,
     "abcdefghijkL", "-----------A", 12, 11},
    {"FullFieldRefusesTyping", "abcdefghijk", "LM{Enter}", "abcdefghijkL", 0, 21, 1, "abcdefghijkL",
     "-----------A", 12, 11},
    {"FullFieldRefusesTypingAtTheStart", "abcdefghijkl", "X{Enter}", "abcdefghijkl", 0, 10, 1, "abcdefghijkl",
     "", 12, 0},
    {"InsertionThatFillsTheFieldMovesOn", "abcd", "X{Enter}", "aXbcd", 0, 12, 0, "aXbcd", "-AAAA", 5, 1},
    {"FieldOfOneCell", "", "ab{Del}{Enter}", "", 0, 10, 1, " ", "A", 1},
    {"HighCodesAreInsertedLikeLetters", "", "{#127}{#128}{#200}{#255}{Enter}", "\x7f\x80\xc8\xff", 0, 14, 0,
     "\x7f\x80\xc8\xff", "AAAA"},
    {"BlankIsInserted", "ab", " {Enter}", " ab", 0, 11, 0, " ab", "AAA"},
};
// Typing repaints from the new character to the end of the text: X put at index 1 of "abc" gives
// "aXbc" with "-AAA". Once the field is full, the cursor stays on the last cell instead of going
// past it, which is why {Del} in the field of one cell removes the a just typed.
INSTANTIATE_TEST_SUITE_P(Typing, EditLine, ::testing::ValuesIn(kTyping), case_name);

// A deletion repaints from the gap to the old end of the text and leaves a painted blank there.
// Taking the c from "abcdef" gives "abdef" with "--AAAA": three letters moved left and one blank.
// {Del} at index 2 and {BS} at index 3 come to the same result.
const EditCase kDeleting[] = {
    {"DeleteUnderTheCursorShiftsTheRestAndBlanksTheOldEnd", "abcdef", "{Del}{Enter}", "abdef", 0, 12, 0,
     "abdef", "--AAAA", 12, 2},
    {"DeleteAfterTheTextIsRefused", "abc", "{Del}{Enter}", "abc", 0, 13, 1, "abc", "", 12, 3},
    {"BackspaceAfterTheTextBlanksTheLastCell", "abc", "{BS}{Enter}", "ab", 0, 12, 0, "ab", "--A", 12, 3},
    {"BackspaceInTheMiddle", "abcdef", "{BS}{Enter}", "abdef", 0, 12, 0, "abdef", "--AAAA", 12, 3},
    {"BackspaceAndLeftOnTheFirstColumnAreRefused", "abc", "{BS}{Left}{Enter}", "abc", 0, 10, 2, "abc", "", 12,
     0},
    {"DeleteTheLastCharacterOfAFullField", "abcdefghijkl", "{Del}{Enter}", "abcdefghijk", 0, 21, 0,
     "abcdefghijk", "-----------A", 12, 11},
    {"DeleteEverything", "abc", "{Del}{Del}{Del}{Del}{Enter}", "", 0, 10, 1, "", "AAA", 12, 0},
    {"BackspaceThenTypeReplacesACharacter", "abc", "{BS}Z{Enter}", "aZc", 0, 12, 0, "aZc", "-AA", 12, 2},
};
INSTANTIATE_TEST_SUITE_P(Deleting, EditLine, ::testing::ValuesIn(kDeleting), case_name);

// Moving paints nothing, so painted is empty except where a character is typed. Ctrl+Right passes
// any blanks, then the word, and stops just after it: from index 3 of "one  two three" it goes to
// index 8, column 18. Ctrl+Left passes blanks to the left and stops on the first letter of the
// word.
const EditCase kMoving[] = {
    {"RightStopsJustAfterTheText", "abc", "{Right}{Right}{Right}{Right}{Enter}", "abc", 0, 13, 1, "abc", ""},
    {"LeftThenInsert", "abc", "{Left}{Left}X{Enter}", "aXbc", 0, 12, 0, "aXbc", "-AAA", 12, 3},
    {"RightAndCtrlRightRefusedOnTheLastCharacterOfAFullField", "abcdefghijkl", "{Right}{CtrlRight}{Enter}",
     "abcdefghijkl", 0, 21, 2, "abcdefghijkl", "", 12, 11},
    {"CtrlRightOntoTheBlankAfterTheWord", "one two", "{CtrlRight}{Enter}", "one two", 0, 13, 0, "one two",
     ""},
    {"CtrlRightTwiceToJustAfterTheText", "one two", "{CtrlRight}{CtrlRight}{Enter}", "one two", 0, 17, 0,
     "one two", ""},
    {"CtrlRightAThirdTimeIsRefused", "one two", "{CtrlRight}{CtrlRight}{CtrlRight}{Enter}", "one two", 0, 17,
     1, "one two", ""},
    {"CtrlLeftFromTheEndToTheLastWord", "one two", "{CtrlLeft}{Enter}", "one two", 0, 14, 0, "one two", "",
     12, 7},
    {"CtrlLeftTwiceToTheFirstWord", "one two", "{CtrlLeft}{CtrlLeft}{Enter}", "one two", 0, 10, 0, "one two",
     "", 12, 7},
    {"CtrlLeftOnTheFirstColumnIsRefused", "one two", "{CtrlLeft}{Enter}", "one two", 0, 10, 1, "one two", ""},
    {"CtrlLeftFromInsideAWordGoesToItsStart", "one two", "{CtrlLeft}{Enter}", "one two", 0, 14, 0, "one two",
     "", 12, 6},
    {"CtrlLeftOverLeadingBlanksReachesTheStart", "  ab", "{CtrlLeft}{CtrlLeft}{Enter}", "  ab", 0, 10, 0,
     "  ab", "", 12, 4},
    {"CtrlRightFromABlankPassesAllBlanks", "one  two three", "{CtrlRight}{Enter}", "one  two three", 0, 18, 0,
     "one  two three", "", 14, 3},
    {"CtrlRightToTheEndOfAFullFieldStaysOnTheLastCharacter", "ab cdef", "{CtrlRight}{Enter}", "ab cdef", 0,
     16, 0, "ab cdef", "", 7, 2},
    {"CtrlRightOverTrailingBlanksGoesAfterTheText", "ab   ", "{CtrlRight}{Enter}", "ab   ", 0, 15, 0, "ab   ",
     "", 12, 2},
    {"OnlyTheSpaceSeparatesWords",
     "a-b.c\xff"
     "d",
     "{CtrlRight}{Enter}",
     "a-b.c\xff"
     "d",
     0, 17, 0,
     "a-b.c\xff"
     "d",
     ""},
};
// In a full field the cursor cannot stand after the text, so Ctrl+Right in "ab cdef" with width 7
// stops at index 6, column 16. The literal with \xff is split before its d because d is a
// hexadecimal digit too and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(Moving, EditLine, ::testing::ValuesIn(kMoving), case_name);

// Control characters ring and are refused, while extended keys without a use here are passed over
// silently. The exit key is tested before a key does its own work: with Left as the exit key, the
// cursor stays at column 12.
const EditCase kKeys[] = {
    {"ControlCharactersAreRefused", "ab", "{Esc}{Tab}{Ctrl+C}{Ctrl+A}{#31}{Enter}", "ab", 0, 11, 5, "ab", "",
     12, 1},
    {"OtherExtendedKeysAreIgnoredSilently", "ab", "{Home}{End}{Ins}{Up}{Down}{F1}{PgDn}{ShiftTab}{Enter}",
     "ab", 0, 11, 0, "ab", "", 12, 1},
    {"WithoutTheBellEveryRefusalIsSilent", "abc",
     "{BS}{Left}{CtrlLeft}{Esc}{End}{Right}{Right}{Right}{Del}{Enter}", "abc", 0, 13, 0, "abc", "", 12, 0, 0,
     0, 'x', 10, 5, 0x1E, false},
    {"EscapeAsExitCharacter", "ab", "c{Esc}", "abc", 2, 13, 0, "abc", "--A", 12, 2, 27, 1},
    {"TabAsExitCharacter", "ab", "{Tab}", "ab", 2, 11, 0, "ab", "", 12, 1, 9, 1},
    {"EnterAsExitCharacterEndsWithTheExitStatus", "ab", "{Enter}", "ab", 2, 10, 0, "ab", "", 12, 0, 13, 1},
    {"ExitCodeBeatsCursorMovement", "abc", "{Left}", "abc", 2, 12, 0, "abc", "", 12, 2, 75, 0},
    {"ExitCodeDoesNotActOnTheSameOrdinaryCode", "abc", "K{Left}", "aKbc", 2, 12, 0, "aKbc", "-AAA", 12, 1, 75,
     0},
    {"ExitCharacterDoesNotActOnTheSameExtendedCode", "abc", "{ext 113}q", "abc", 2, 10, 0, "abc", "", 12, 0,
     'q', 1},
    {"LoadScreenShiftTabEndsWithTheTextSoFar", "tempfile.syx", "{Del}{Del}{Del}{Del}my{ShiftTab}",
     "myfile.syx", 2, 29, 0, "myfile.syx", "AAAAAAAAAAAA", 12, 0, 15, 0, 'x', 27, 17, 14},
    {"LoadScreenEnterEndsWithStatusZero", "tempfile.syx", "{End}{Del}{Enter}", "empfile.syx", 0, 27, 0,
     "empfile.syx", "AAAAAAAAAAAA", 12, 0, 15, 0, 'x', 27, 17, 14},
};
// The load screen cases paint all twelve cells although ten characters remain: the first {Del}
// repaints up to the old end of "tempfile.syx", and the cells it freed keep the editor's
// attribute. The cursor ends after "my", at 27 + 2 = 29.
INSTANTIATE_TEST_SUITE_P(Keys, EditLine, ::testing::ValuesIn(kKeys), case_name);

// The exit character is compared with the key as typed, before its case is changed. With exit key
// q in capitals mode, Q is inserted and q ends the call; with exit key Q, a typed q becomes a Q in
// the text and editing goes on.
const EditCase kCaseModes[] = {
    {"UpperCase", "", "a1b{Enter}", "A1B", 0, 13, 0, "A1B", "AAA", 12, 0, 0, 0, 'U'},
    {"UpperCaseSmallU", "", "a1bZ{Enter}", "A1BZ", 0, 14, 0, "A1BZ", "AAAA", 12, 0, 0, 0, 'u'},
    {"LowerCase", "", "Q{Enter}", "q", 0, 11, 0, "q", "A", 12, 0, 0, 0, 'l'},
    {"LowerCaseCapitalL", "", "QrS{Enter}", "qrs", 0, 13, 0, "qrs", "AAA", 12, 0, 0, 0, 'L'},
    {"AsTyped", "", "aQ{Enter}", "aQ", 0, 12, 0, "aQ", "AA", 12, 0, 0, 0, 'x'},
    {"UpperCaseLeavesOtherCodesAlone", "", "`{{@[{#224}{#154}{Enter}", "`{@[\xe0\x9a", 0, 16, 0,
     "`{@[\xe0\x9a", "AAAAAA", 12, 0, 0, 0, 'U'},
    {"LowerCaseLeavesOtherCodesAlone", "", "@[`{{{#142}{#154}{Enter}", "@[`{\x8e\x9a", 0, 16, 0,
     "@[`{\x8e\x9a", "AAAAAA", 12, 0, 0, 0, 'L'},
    {"ExitCharacterComparedBeforeUpperCase", "", "Qq", "Q", 2, 11, 0, "Q", "A", 12, 0, 'q', 1, 'U'},
    {"ExitCharacterComparedBeforeLowerCase", "", "qQ", "q", 2, 11, 0, "q", "A", 12, 0, 'Q', 1, 'l'},
    {"UpperCaseExitCharacterIsNotReachedByConversion", "", "q{Enter}", "Q", 0, 11, 0, "Q", "A", 12, 0, 'Q', 1,
     'U'},
};
// Only the plain letters are converted. The codes just outside them, such as '@', '[', '`' and
// '{', stay as they are, and so do those above 127. In the scripts, "{{" stands for one '{'.
INSTANTIATE_TEST_SUITE_P(CaseModes, EditLine, ::testing::ValuesIn(kCaseModes), case_name);

// Calls that end before reading a key: the script is empty, so any key read
// would run it out.
const EditCase kEarlyReturns[] = {
    {"RowZero", "abc", "", "abc", 0, 0, 0, "", "", 12, 0, 0, 0, 'x', 10, 0},
    {"ColumnZero", "abc", "", "abc", 0, 0, 0, "", "", 12, 0, 0, 0, 'x', 0, 5},
    {"WidthZero", "abcdefghijklm", "", "abcdefghijklm", 0, 0, 0, "abcdefghijklm", "", 0},
    {"TextLongerThanTheField", "abcdefghijklm", "", "abcdefghijklm", 1, 0, 0, "abcdefghijklm", ""},
    {"TextLongerThanAFieldOfOne", "ab", "", "ab", 1, 0, 0, "ab", "", 1},
    {"StartBeyondAFullField", "abcdefghijkl", "", "abcdefghijkl", 0, 0, 0, "abcdefghijkl", "", 12, 12},
};
// Width 0 gives status 0 even with a text of 13 characters, so it is tested before the length. A
// start index past the text is moved back to its end while there is room; in a full field no cell
// is left for the cursor, and the call returns at once with status 0.
INSTANTIATE_TEST_SUITE_P(EarlyReturns, EditLine, ::testing::ValuesIn(kEarlyReturns), case_name);

TEST(EditLineBell, BellSettingIsTakenWhenTheCallBegins) {
  reset_toolkit_settings();
  // This backend turns beep_on off once the first key has been delivered. Both {BS} and {Left} are
  // refused on the first column, and both must still ring, by the setting found at the start of
  // the call.
  platform::ScopedPc pc(
      std::make_unique<testing_support::BellOffAfterFirstKey>(platform::parse_keys("{BS}{Left}{Enter}")));
  char buffer[13] = "abc";
  edit_line(buffer, 10, 5, 0x1E, 12, 0, 0, 0, 'x');
  // Makes sure that the bell really was turned off during the call; otherwise the two bells would
  // prove nothing.
  EXPECT_EQ(beep_on, 0);
  EXPECT_EQ(testing_support::bells_in_stdout(*pc), 2);
  // The bell setting is global and is off by now, so it is put back for the tests that follow.
  reset_toolkit_settings();
}

TEST(EditLineInterrupted, TextStaysATerminatedStringWhenTheKeysRunOut) {
  HeadlessPc pc("{Del}xy");
  reset_toolkit_settings();
  char buffer[13] = "abc";
  // The exception leaves in the middle of the edit. {Del} makes "bc", x makes "xbc" and y makes
  // "xybc": the text must be complete and terminated after each key, not only when Enter is
  // pressed.
  EXPECT_THROW(edit_line(buffer, 10, 5, 0x1E, 12, 0, 0, 0, 'x'), platform::KeysExhausted);
  EXPECT_STREQ(buffer, "xybc");
}

}  // namespace
