// The progress line of receive and send (bytes so far, the bar, the time
// left) and of dups' search (sounds).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cli/progress.h"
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
