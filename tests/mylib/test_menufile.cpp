// Reading the menu-definition file into the line chain, and finding menus in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "mylib/linereader.h"
#include "mylib/menu.h"
#include "mylib/menufields.h"
#include "platform/headless.h"
#include "tests/support/support.h"

namespace {

using testing_support::TempDir;

// The lines a LineReader returns for a file's bytes.
std::vector<std::string> read_lines(const std::string& bytes) {
  TempDir dir;
  const auto path = dir.write("f.txt", bytes);
  // Binary mode leaves carriage returns and 0x1A bytes as they are, so the splitting seen in the
  // result is the reader's own.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  LineReader reader(file);
  std::vector<std::string> lines;
  // One buffer serves every call, so each piece is copied into a string before the next call
  // overwrites it.
  char buffer[kLineBuffer];
  while (reader.next(buffer)) lines.emplace_back(buffer);
  std::fclose(file);
  return lines;
}

TEST(LineReader, SplitsLinesTheWayTheProgramsTextFilesAreRead) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string long_line = std::string(85, 'a') + "\n";
  // A carriage return is dropped only in front of a line feed, 0x1A ends the file, and a piece
  // holds at most 79 characters: 85 letters and a line end come back as 79 letters, then 6 with
  // the line end. After exactly 79 characters the line end becomes a piece of its own. The 0x1A
  // literal is split in two because b is a hexadecimal digit and would be taken into the escape.
  const Case cases[] = {
      {"one\ntwo\n", {"one\n", "two\n"}},
      {"one\r\ntwo\r\n", {"one\n", "two\n"}},
      {"no end", {"no end"}},
      {"a\rb\n", {"a\rb\n"}},
      {"a\n\x1a"
       "b\n",
       {"a\n"}},
      {"a\x1a", {"a"}},
      {"", {}},
      {"\n\n", {"\n", "\n"}},
      {long_line, {std::string(79, 'a'), std::string(6, 'a') + "\n"}},
      {std::string(79, 'b') + "\r\n", {std::string(79, 'b'), "\n"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_lines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

// Columns count from 0, and the last argument is a width. In this header the item count 05 stands
// at column 11, the name length 4 at 13 and the name at 14, so the title length 09 is at 14 + 4 =
// 18. A line that does not start with a digit has kind 0, the same as a header.
TEST(NumberFields, ReadFixedColumns) {
  const char* header = "03744313344054demo09Demo Menu\n";
  EXPECT_EQ(line_kind(header), 0);
  EXPECT_EQ(number_field(header, 1, 2), 37);
  EXPECT_EQ(number_field(header, 5, 2), 31);
  EXPECT_EQ(number_field(header, 11, 2), 5);
  EXPECT_EQ(number_field(header, 13, 1), 4);
  EXPECT_EQ(number_field(header, 18, 2), 9);
  EXPECT_EQ(number_field(header, 60, 2), 0);  // beyond the line
  EXPECT_EQ(line_kind("x12\n"), 0);
  EXPECT_EQ(line_kind("\n"), 0);
  EXPECT_EQ(line_kind("9\n"), 9);
  EXPECT_EQ(line_kind("7 7\n"), 7);
}

// The engine keeps the chain and the last lookup in globals (startab, start, priorm), so they are
// reset around each test. Tests that loop over several files also reset the engine between rounds.
class MenuFile : public ::testing::Test {
 protected:
  void SetUp() override { testing_support::reset_program(); }
  void TearDown() override { reset_menu_engine(); }
  void load(const std::string& text) { testing_support::load_menus(dir, text); }
  static std::string found_text() { return start == nullptr ? "" : start->text(); }
  platform::HeadlessPc pc;
  TempDir dir;
};

// Twelve lines: demo with its five item lines, ask with its four, and the closing 9. The kind-6
// line comes first in ask, whose header therefore has no title after the name.
const char* const kDemo =
    "03744313344054demo09Demo Menu\n"
    "10830141) Load a file\n"
    "11030072) Quit\n"
    "2152515Use F1 for help\n"
    "500001001loadhelp\n"
    "500000931general\n"
    "03741793341043ask\n"
    "61025040530\n"
    "2112712Really quit?\n"
    "1132703Yes\n"
    "1134002No\n"
    "9\n";

TEST_F(MenuFile, MissingFileReturns98AndResetsTheColours) {
  set_menu_directories({(dir.path() / "nowhere").string()});
  EXPECT_EQ(dispmenu(1, "TIMBRALE"), kMenuFileMissing);
  EXPECT_EQ(startab, nullptr);
  EXPECT_EQ(pc->stdout_bytes(), "\x1b[37;40;0m");
}

// A menu-definition file that is no regular file is one that cannot be
// opened, the outcome of a missing file: at once, without waiting on a FIFO
// or reading a device without end. The search goes on to the next directory.
TEST_F(MenuFile, OnlyARegularFileIsTaken) {
  // Each make puts one kind of directory entry at the given path. They are void lambdas because a
  // failing ASSERT returns from the function it stands in; it leaves the lambda, not the test.
  struct Case {
    const char* label;
    std::function<void(const std::string&)> make;
    bool taken;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, false},
      {"a directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); }, false},
      {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); },
       false},
      {"a link to a regular file",
       [](const std::string& p) {
         std::FILE* file = std::fopen((p + ".real").c_str(), "wb");
         std::fputs(kDemo, file);
         std::fclose(file);
         ASSERT_EQ(symlink((p + ".real").c_str(), p.c_str()), 0);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir odd;
    c.make((odd.path() / "TIMBRALE.h").string());
    set_menu_directories({odd.path().string()});
    EXPECT_EQ(dispmenu(1, "TIMBRALE"), c.taken ? 0 : kMenuFileMissing);
    EXPECT_EQ(startab != nullptr, c.taken);
    reset_menu_engine();

    // Second round, with a good file in a later directory. The two files define different menus,
    // so the name that is found tells which file was read.
    TempDir fallback;
    fallback.write("TIMBRALE.h", "03744313344014next04Next\n");
    set_menu_directories({odd.path().string(), fallback.path().string()});
    ASSERT_NE(dispmenu(1, "TIMBRALE"), kMenuFileMissing);
    EXPECT_EQ(find_menu("next"), !c.taken) << "the next directory's file is read";
    EXPECT_EQ(find_menu("demo"), c.taken);
    reset_menu_engine();
  }
}

// Only the first kTextFileLimit bytes of a file are read: a menu whose
// header ends there is found, one that starts there is not.
TEST_F(MenuFile, ReadingStopsAtTheLimit) {
  const std::string first = "03744313344014frst04Frst\n";
  const std::string late = "03744313344014late04Late\n";
  // With its line end this is 80 bytes, one more than a piece holds, so the reader delivers the
  // text and then a lone line end. That second piece counts as a header with an empty name and
  // matches neither menu looked up below.
  const std::string filler = "7" + std::string(78, 'x') + "\n";  // a text line outside every menu
  // The late header is 25 bytes long. Placed 25 bytes before the limit, its line end is the last
  // byte read; placed at the limit, none of it is read.
  for (const long late_at : {kTextFileLimit - static_cast<long>(late.size()), kTextFileLimit}) {
    std::string text = first;
    while (static_cast<long>(text.size() + filler.size()) <= late_at) text += filler;
    // The loop stops when another 80 bytes would overshoot, so 0 to 79 bytes are left to fill. One
    // byte becomes a bare line end, and zero adds nothing.
    const std::size_t rest = static_cast<std::size_t>(late_at) - text.size();
    if (rest > 0) text += std::string(rest - 1, '7') + "\n";
    ASSERT_EQ(static_cast<long>(text.size()), late_at);
    text += late + "1050503One\n";
    load(text);
    EXPECT_TRUE(find_menu("frst"));
    EXPECT_EQ(find_menu("late"), late_at < kTextFileLimit) << "the late menu at byte " << late_at;
    reset_menu_engine();
  }
}

TEST_F(MenuFile, LoadingBuildsTheChainOfLinesAndHeaders) {
  load(kDemo);
  EXPECT_EQ(pc->stdout_bytes(), "\x1b[37;40;0m");
  std::vector<std::string> lines;
  // Following line visits every stored line in file order, while next, checked below, leads from
  // header to header only.
  for (strchain* node = startab; node != nullptr; node = node->line) lines.emplace_back(node->text());
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "03744313344054demo09Demo Menu\n");
  EXPECT_EQ(lines[11], "9\n");
  ASSERT_NE(startab->next, nullptr);
  EXPECT_EQ(std::string(startab->next->text()), "03741793341043ask\n");
  EXPECT_EQ(startab->next->next, nullptr);
  EXPECT_EQ(startab->line->next, nullptr);  // item lines are not headers
}

TEST_F(MenuFile, LookupMatchesNamesExactly) {
  load(kDemo);
  struct Case {
    const char* name;
    bool found;
  };
  const Case cases[] = {{"demo", true},   {"ask", true}, {"Demo", false},     {"dem", false},
                        {"demos", false}, {"", false},   {"Demo Menu", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(find_menu(c.name), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(priorm, start);
      // The name starts at column 14, after the fixed number fields, and the lookup compares it
      // whole and with case. The title is no substitute for it.
      EXPECT_EQ(std::string(start->text()).substr(14, std::strlen(c.name)), c.name);
    }
  }
}

TEST_F(MenuFile, LinesBeforeTheFirstHeaderAreUnreachable) {
  // Both stray lines have kinds other than 0, so the chain starts at the demo header and they are
  // not stored ahead of it.
  load("1083014stray item\n2nothing\n03744313344054demo09Demo Menu\n1083014x\n");
  EXPECT_EQ(std::string(startab->text()), "03744313344054demo09Demo Menu\n");
  EXPECT_TRUE(find_menu("demo"));
}

TEST_F(MenuFile, BlankAndLetterLinesAreHeadersWithEmptyNames) {
  // Neither line reaches column 13, where the name length stands, so the length reads as 0. They
  // stay in the chain as headers, and the lookup passes over them to demo.
  load("\nhello there\n03744313344054demo09Demo Menu\n");
  EXPECT_EQ(std::string(startab->text()), "\n");
  EXPECT_TRUE(find_menu("demo"));
  EXPECT_FALSE(find_menu("hello"));
}

TEST_F(MenuFile, TheFirstOfTwoMenusWithOneNameWins) {
  load("03744313344014demo05First\n1010101a\n03744313344014demo06Second\n1010101b\n");
  ASSERT_TRUE(find_menu("demo"));
  EXPECT_EQ(found_text(), "03744313344014demo05First\n");
}

TEST_F(MenuFile, ItemLinesAreTakenByCountSoTheNextMenuIsStillFound) {
  // demo claims five item lines but has one; the header of ask is one of them.
  load("03744313344054demo09Demo Menu\n1083014x\n03741793341043ask\n1132703Yes\n");
  EXPECT_TRUE(find_menu("ask"));
}

TEST_F(MenuFile, AnEndMarkerStopsTheLookup) {
  load("9\n");
  EXPECT_FALSE(find_menu("demo"));
  load("03744313344054demo09Demo Menu\n9 after\n03741793341043ask\n");
  // The kind-9 line is an item line here, not a header, so ask is still found.
  EXPECT_TRUE(find_menu("ask"));
}

TEST_F(MenuFile, EmptyFileGivesAnEmptyChain) {
  load("");
  EXPECT_EQ(startab, nullptr);
  EXPECT_FALSE(find_menu("demo"));
}

TEST_F(MenuFile, LongLinesAreStoredInPieces) {
  // The fields take 29 characters and the blanks 50, so the first piece ends at exactly 79 and the
  // rest looks like an item line.
  const std::string long_header = "03744313344054demo09Demo Menu" + std::string(50, ' ') + "1010101x\n";
  load(long_header);
  ASSERT_NE(startab, nullptr);
  ASSERT_NE(startab->line, nullptr);
  EXPECT_EQ(std::string(startab->text()).size(), 79u);
  EXPECT_EQ(std::string(startab->line->text()), "1010101x\n");
  EXPECT_EQ(startab->line->next, nullptr);  // kind 1: not a header
}

TEST_F(MenuFile, ANameLengthBeyondTheLineDoesNotReadPastIt) {
  // The first header claims a name of 9 characters, but only the line end follows the length
  // digit.
  load("03744313344099\n03744313344054demo09Demo Menu\n");
  EXPECT_TRUE(find_menu("demo"));
  EXPECT_FALSE(find_menu("x"));
}

}  // namespace

namespace {

TEST_F(MenuFile, AVeryLongLineIsStoredIn79CharacterPieces) {
  const std::string long_line = "2" + std::string(4999, 'x');  // a text line of 5000 characters
  load("03744313344014demo04Demo\n" + long_line + "\n03741793341043ask\n");
  std::size_t pieces = 0;
  std::size_t characters = 0;
  // The walk ends at the ask header, the first piece after demo that starts with 0; the middle
  // pieces of the long line start with x.
  for (strchain* node = startab->line; node != nullptr && node->text()[0] != '0'; node = node->line) {
    ++pieces;
    characters += std::strlen(node->text());
    EXPECT_LE(std::strlen(node->text()), 79u);
  }
  // 63 times 79 is 4977, which leaves 23 letters and the line end for the last piece.
  EXPECT_EQ(pieces, 64u);        // 63 pieces of 79 and the rest with the line end
  EXPECT_EQ(characters, 5001u);  // nothing lost, nothing added
  EXPECT_TRUE(find_menu("demo"));
  EXPECT_TRUE(find_menu("ask"));  // a piece starting with x reads as kind 0 but has no name
}

TEST_F(MenuFile, AFileWithoutAnyLineEndIsOneLine) {
  load("03744313344014demo04Demo");
  ASSERT_NE(startab, nullptr);
  EXPECT_EQ(startab->line, nullptr);
  // The last line is kept without a line end; none is added.
  EXPECT_EQ(std::string(startab->text()), "03744313344014demo04Demo");
  EXPECT_TRUE(find_menu("demo"));
}

}  // namespace
