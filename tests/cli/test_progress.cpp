// The progress line of receive and send: bytes so far, the bar, the time left.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cli/transfer.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

struct ProgressCase {
  const char* label;
  std::int32_t done;
  int seconds_left;
  std::string line;
};
// Test names and failure messages show the label.
void PrintTo(const ProgressCase& c, std::ostream* out) {
  *out << c.label;
}

class Progress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(Progress, Line) {
  EXPECT_EQ(cli::progress_line(GetParam().done, kDumpBytes, GetParam().seconds_left), GetParam().line);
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
        ProgressCase{"more than a dump", kBufferBytes, 0, "14336 of 14179 bytes [" + kFull + "]  0:00 left"}),
    dump_testing::label_name<ProgressCase>);

}  // namespace
