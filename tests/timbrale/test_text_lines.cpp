// The one word wrap: lines of a width, broken between words, in columns of
// the locale, with a hanging indent; words longer than a line broken or
// kept whole.
#include "timbrale/text_lines.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>

#include "tests/timbrale/dump_fixtures.h"

namespace {

struct WrapCase {
  const char* label;
  std::string text;
  int width;
  std::string lines;
  Hanging start{};  // the first line's lead, the indent of the others
  LongWords long_words = LongWords::Broken;
};

void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << c.label;
}

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksBetweenWords) {
  // The names are shown in the user's locale, as the program sets it up.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(wrap_words(words_of(GetParam().text), GetParam().width, GetParam().start, GetParam().long_words),
            GetParam().lines);
  std::setlocale(LC_CTYPE, before.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Wrap,
    ::testing::Values(WrapCase{"short enough", "Ctrl+C stops.", 20, "Ctrl+C stops.\n"},
                      WrapCase{"exactly the width", "abc defg", 8, "abc defg\n"},
                      WrapCase{"one past it", "abc defgh", 8, "abc\ndefgh\n"},
                      WrapCase{"between words only", "Waiting up to 60 seconds for the dump", 16,
                               "Waiting up to 60\nseconds for the\ndump\n"},
                      // A name longer than a line is broken where the line ends.
                      WrapCase{"a word longer than a line", "on /dev/snd/midiC1D0: start", 8,
                               "on\n/dev/snd\n/midiC1D\n0: start\n"},
                      // Columns, not bytes: each of these letters is two bytes in UTF-8.
                      WrapCase{"letters beyond ASCII", "\u00f1and\u00fa \u00f1and\u00fa", 11,
                               "\u00f1and\u00fa \u00f1and\u00fa\n"},
                      WrapCase{"wide characters", "\u65e5\u672c \u65e5\u672c", 8,
                               "\u65e5\u672c\n\u65e5\u672c\n"},
                      // As --help lists an option: its text in a column, carried on under itself.
                      WrapCase{"a hanging indent",
                               "genes kept from the model",
                               20,
                               "  --keep  genes kept\n          from the\n          model\n",
                               {"  --keep  ", 10}},
                      WrapCase{"a word longer than the room under the indent",
                               "a /dev/snd/midiC1D0",
                               12,
                               "  -p  a\n      /dev/s\n      nd/mid\n      iC1D0\n",
                               {"  -p  ", 6}},
                      // An output format's units stay whole, past the width if they must.
                      WrapCase{"a word kept whole", "on /dev/snd/midiC1D0: start", 8,
                               "on\n/dev/snd/midiC1D0:\nstart\n", {}, LongWords::Whole},
                      WrapCase{"a word kept whole under the indent", "a /dev/snd/midiC1D0 b", 12,
                               "  -p  a\n      /dev/snd/midiC1D0\n      b\n", {"  -p  ", 6}, LongWords::Whole},
                      WrapCase{"a lead and no words", "", 20, "  --offline\n", {"  --offline", 4}},
                      // A name's blanks stay as they are within a line; at a
                      // break, one blank goes and the others begin the next line.
                      WrapCase{"blanks within a line", "kept 'Dark  Pad' at 20", 40,
                               "kept 'Dark  Pad' at 20\n"},
                      WrapCase{"a break at a run of blanks", "kept 'Dark   Pad'", 12,
                               "kept 'Dark\n  Pad'\n"}),
    dump_testing::label_name<WrapCase>);

TEST(ListedText, SaysItemsAsAListInWords) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, ""}, {{"3"}, "3"}, {{"3", "7"}, "3 and 7"}, {{"3", "7", "20"}, "3, 7 and 20"}};
  for (const auto& [items, says] : cases) EXPECT_EQ(listed_text(items), says);
}

}  // namespace
