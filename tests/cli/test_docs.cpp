// The documents fit an 80-column terminal: every line of a fenced block in
// README.md and docs/*.md keeps within 80 columns; in a transcript (a block
// with a shell or evolve prompt) within 79, since a line of 80 is one the
// terminal wrapped, and a command too long for a line goes on after " \"
// as it is typed; the manual page at 80 columns has no line past them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/command_run.h"

namespace {

std::string source_file(const std::string& name) {
  std::ifstream in(std::string(TIMBRALE_SOURCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Block {
  int first_line = 0;  // the line after the opening fence, counted from 1
  std::vector<std::string> lines;
};

// The fenced blocks of a Markdown text.
std::vector<Block> fenced_blocks(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream lines(text);
  bool inside = false;
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.starts_with("```")) {
      inside = !inside;
      if (inside) blocks.push_back({.first_line = number + 1, .lines = {}});
      continue;
    }
    if (inside) blocks.back().lines.push_back(line);
  }
  return blocks;
}

bool is_prompt(const std::string& line) {
  return line.starts_with("$ ") || line.starts_with("evolve> ");
}

bool is_transcript(const Block& block) {
  for (const std::string& line : block.lines)
    if (is_prompt(line)) return true;
  return false;
}

class Documents : public ::testing::TestWithParam<const char*> {};

TEST_P(Documents, FencedBlocksFit80Columns) {
  const std::string name = GetParam();
  for (const Block& block : fenced_blocks(source_file(name))) {
    const std::size_t limit = is_transcript(block) ? 79 : 80;
    bool in_command = false;  // the line before ended with " \"
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
      const std::string& line = block.lines[i];
      const std::string where = name + ":" + std::to_string(block.first_line + static_cast<int>(i));
      EXPECT_LE(cli_testing::columns_of(line), limit) << where << ": " << line;
      // A command goes on, indented, after a backslash at the end of a line.
      if (in_command) {
        EXPECT_TRUE(line.starts_with("  ")) << where << ": a command goes on unindented";
      }
      in_command = (is_prompt(line) || in_command) && line.ends_with(" \\");
    }
    EXPECT_FALSE(in_command) << name << ": a block ends within a command";
  }
}

INSTANTIATE_TEST_SUITE_P(Docs, Documents,
                         ::testing::Values("README.md", "docs/architecture.md", "docs/building.md",
                                           "docs/commands.md", "docs/instrument.md", "docs/performance.md",
                                           "docs/screens.md"),
                         [](const ::testing::TestParamInfo<const char*>& document) {
                           std::string label;
                           for (const char* c = document.param; *c != '\0'; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) label += *c;
                           return label;
                         });

// The manual page as man shows it at MANWIDTH=80 (a line length of 78).
TEST(ManualPage, FitsAn80ColumnTerminal) {
  const std::string command = "groff -man -Tutf8 -rLL=78n -P-c -P-b -P-u '" + std::string(TIMBRALE_SOURCE_DIR) +
                              "/docs/timbrale.1' 2>&1";
  const std::unique_ptr<FILE, int (*)(FILE*)> page(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(page, nullptr);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, page.get())) > 0;) text.append(buffer, n);
  const std::vector<std::string> lines = cli_testing::lines_of(text);
  ASSERT_GT(lines.size(), 500u) << text;  // the page, not an error
  for (const std::string& line : lines) EXPECT_LE(cli_testing::columns_of(line), 80u) << line;
}

}  // namespace
