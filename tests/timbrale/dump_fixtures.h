// Fixtures shared by the tests of the program's screens: banks and their
// dump images, the name field's keys, screen cells read back with their
// colours, menu definitions of the tests' own, and checks made as a user
// without privileges.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/timbrale/unprivileged.h"
#include "timbrale/bank.h"
#include "timbrale/state.h"

namespace dump_testing {

using Image = std::vector<std::uint8_t>;

constexpr std::uint8_t kOutcomeAttribute = 0x1F;  // bright white on blue

// ------------------------------------------------------------ banks and images

// A bank in which every byte value turns up, bit 7 set in many of them.
inline void fill_bank(Bank& bank, int salt) {
  for (int p = 0; p < kPrograms; ++p)
    for (int b = 0; b < kProgramBytes; ++b)
      bank[p][b] = static_cast<std::int8_t>((p * 131 + b * 7 + salt * 29 + 3) & 0xFF);
}

// A valid dump image of bank behind the usual header.
inline Image image_of(const Bank& bank) {
  Image image(kDumpBytes, 0);
  const std::uint8_t header[kHeaderBytes] = {0xF0, 0x7D, 0x30, 0x01, 0x4C, 0x00};
  std::memcpy(image.data(), header, kHeaderBytes);
  pack_bank(bank, image.data());
  image[kSentinelOffset] = kSentinel;
  return image;
}

inline bool bank_equals(const Bank& a, const Bank& b) {
  return std::memcmp(a, b, sizeof(Bank)) == 0;
}

// ------------------------------------------------------------ keys and screen

// Keys that clear the 12-character name field.
inline std::string deletes() {
  std::string keys;
  for (int i = 0; i < 12; ++i) keys += "{Del}";
  return keys;
}

// The character bytes of a row's columns, as stored in video memory.
inline std::string cells_text(const platform::Pc& pc, int column, int row, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c) text.push_back(static_cast<char>(pc.cell(c, row).ch));
  return text;
}

// The text stands from column of row, every cell of it in attribute.
inline ::testing::AssertionResult cells_are(const platform::Pc& pc, int column, int row,
                                            const std::string& text, std::uint8_t attribute) {
  const std::string shown = cells_text(pc, column, row, static_cast<int>(text.size()));
  if (shown != text)
    return ::testing::AssertionFailure() << "row " << row << " from column " << column << " is |" << shown
                                         << "|, expected |" << text << "|\n"
                                         << testing_support::screen_dump(pc);
  for (int c = column; c < column + static_cast<int>(text.size()); ++c)
    if (pc.cell(c, row).attr != attribute)
      return ::testing::AssertionFailure() << "column " << c << " of row " << row << " has attribute "
                                           << int(pc.cell(c, row).attr) << ", expected " << int(attribute);
  return ::testing::AssertionSuccess();
}

// A file screen's outcome stands at column 12 of row 19, bright white on
// blue, with nothing of it before column 12.
inline ::testing::AssertionResult outcome_shown(const platform::Pc& pc, const std::string& text) {
  ::testing::AssertionResult shown = cells_are(pc, 12, 19, text, kOutcomeAttribute);
  if (!shown) return shown;
  if (pc.cell(11, 19).ch != ' ') return ::testing::AssertionFailure() << "column 11 of row 19 was written";
  return ::testing::AssertionSuccess();
}

// A parameterised test's name: the letters and digits of its case's label.
template <typename Case>
std::string label_name(const ::testing::TestParamInfo<Case>& param_info) {
  std::string name;
  for (const char* p = param_info.param.label; *p != '\0'; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name.push_back(*p);
  return name;
}

// ------------------------------------------------------------ menu definitions

// tmbrselc clears the screen with a pop-up box as large as the screen (frame
// attribute 7).
inline const std::string kSelc =
    "0374407334401"
    "8tmbrselc\n"
    "6010104"
    "2580\n";

// The five items of tmbrdoit, a pop-up row on rows 21 to 23, out of the way
// of the program list and the status line.
inline const std::string kDoitItems =
    "1220405"
    "1Modl\n"
    "1221105"
    "2Strt\n"
    "1221805"
    "3Endt\n"
    "1222505"
    "4Genr\n"
    "1223205"
    "5Quit\n";
inline const std::string kDoit =
    "0374431334406"
    "8tmbrdoit\n"
    "6210204"
    "0338\n" +
    kDoitItems;

// tmbrvbox, the box after a generation run, with one item.
inline const std::string kVbox =
    "0374431334402"
    "8tmbrvbox\n"
    "6103004"
    "0320\n"
    "1113104"
    "Done\n";

// The key that gets past the menu that reports a run, as the shipped
// definitions make it: Enter where it has items to choose, nothing for a
// pop-up without items (it returns at once), any key otherwise.
inline std::string keys_past_the_run_box(const std::string& definitions) {
  std::vector<std::string> lines;
  std::stringstream in(definitions);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& h = lines[i];
    if (h.size() < 22 || h[0] != '0' || h.compare(13, 9, "8tmbrvbox") != 0) continue;
    const int items = std::atoi(h.substr(11, 2).c_str());
    bool popup = i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1][0] == '6';
    int selectable = 0;
    for (int k = 1; k <= items && i + k < lines.size(); ++k)
      if (!lines[i + k].empty() && lines[i + k][0] == '1') ++selectable;
    if (selectable > 0) return "{Enter}";
    return popup ? "" : " ";
  }
  ADD_FAILURE() << "the shipped definitions have no tmbrvbox";
  return "";
}

// ------------------------------------------------------------ without privileges

// Runs checks that a permission must fail. Root reads and writes every file,
// so as root they run as a user who may only pass through dir; the test is
// skipped where root cannot be given up.
inline void check_unprivileged(const testing_support::TempDir& dir, const std::function<void()>& checks) {
  if (geteuid() != 0) {
    checks();
    return;
  }
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  const testing_support::UnprivilegedRun run = testing_support::run_unprivileged(checks);
  if (!run.ran) GTEST_SKIP() << "cannot give up root: " << run.why;
  EXPECT_TRUE(run.passed) << run.why;
}

}  // namespace dump_testing
