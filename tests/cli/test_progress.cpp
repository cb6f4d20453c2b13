// The progress line of receive and send (bytes so far, the bar, the time
// left) and of dups' search (sounds).
#include <gtest/gtest.h>

#include <clocale>
#include <ostream>
#include <string>

#include "cli/progress.h"
#include "cli/terminal_text.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

struct ProgressCase {
  const char* label;
  std::int32_t done;
  int seconds_left;
  std::string line;
  int width = 80;
  const char* unit = "bytes";
  std::int32_t total = kDumpBytes;
};
// Test names and failure messages show the label.
void PrintTo(const ProgressCase& c, std::ostream* out) {
  *out << c.label;
}

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, Line) {
  const std::string line =
      cli::progress_line(GetParam().done, GetParam().total, GetParam().seconds_left, GetParam().width, GetParam().unit);
  EXPECT_EQ(line, GetParam().line);
  EXPECT_LT(line.size(), static_cast<std::size_t>(GetParam().width));
}

const std::string kEmpty(30, '.');
const std::string kFull(30, '#');

INSTANTIATE_TEST_SUITE_P(
    Lines, Progress,
    ::testing::Values(
        ProgressCase{"nothing yet, time unknown", 0, -1, "    0 of 14179 bytes [" + kEmpty + "]"},
        ProgressCase{"half way", 7090, 65,
                     " 7090 of 14179 bytes [" + std::string(15, '#') + std::string(15, '.') + "]  1:05 left"},
        ProgressCase{"done", kDumpBytes, 0, "14179 of 14179 bytes [" + kFull + "]  0:00 left"},
        // A message without an end runs on to the framer's capacity.
        ProgressCase{"more than a dump", kBufferBytes, 0, "14336 of 14179 bytes [" + kFull + "]  0:00 left"},
        // On a narrower terminal the bar grows shorter, then goes, then the time.
        ProgressCase{"a shorter bar", 7090, 65, " 7090 of 14179 bytes [#####.....]  1:05 left", 46},
        ProgressCase{"the same bar while the time is not known", 7090, -1,
                     " 7090 of 14179 bytes [#####.....]", 46},
        ProgressCase{"no bar", 7090, 65, " 7090 of 14179 bytes  1:05 left", 40},
        ProgressCase{"no time", 7090, 65, " 7090 of 14179 bytes", 25},
        // Hours to go at the slowest pace: the bar goes rather than the line growing.
        ProgressCase{"hours at the slowest pace", 7090, 7089, " 7090 of 14179 bytes  118:09 left", 46},
        // A search counts the sounds it has looked at.
        ProgressCase{"sounds", 12049, 1, "12049 of 27908 sounds [############..................]  0:01 left", 80,
                     "sounds", 27908}),
    dump_testing::label_name<ProgressCase>);

}  // namespace

namespace {

struct WrapCase {
  const char* label;
  std::string text;
  int width;
  std::string lines;
  cli::Hanging start{};  // the first line's lead, the indent of the others
};

void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << c.label;
}

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksBetweenWords) {
  // The names are shown in the user's locale, as the program sets it up.
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  EXPECT_EQ(cli::wrap_words(cli::words_of(GetParam().text), GetParam().width, GetParam().start),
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
                      WrapCase{"a lead and no words", "", 20, "  --offline\n", {"  --offline", 4}},
                      // A name's blanks stay as they are within a line; at a
                      // break, one blank goes and the others begin the next line.
                      WrapCase{"blanks within a line", "kept 'Dark  Pad' at 20", 40,
                               "kept 'Dark  Pad' at 20\n"},
                      WrapCase{"a break at a run of blanks", "kept 'Dark   Pad'", 12,
                               "kept 'Dark\n  Pad'\n"}),
    dump_testing::label_name<WrapCase>);

}  // namespace
