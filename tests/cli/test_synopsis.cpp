// The usage the documents show is the usage the program prints: each
// command's synopsis in the manual page is its `--help` usage line, and the
// synopsis of docs/commands.md is the usage block of `timbrale --help`.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tests/cli/command_run.h"
#include "tests/support/support.h"

namespace {

using cli_testing::run_command;
using testing_support::TempDir;

std::string source_file(const std::string& name) {
  std::ifstream in(std::string(TIMBRALE_SOURCE_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The arguments of a roff request line: words between blanks, or quoted.
std::vector<std::string> roff_arguments(const std::string& line) {
  std::vector<std::string> arguments;
  std::size_t at = line.find(' ');
  while (at != std::string::npos && at < line.size()) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    if (line[at] == '"') {
      const std::size_t end = line.find('"', at + 1);
      arguments.push_back(line.substr(at + 1, end - at - 1));
      at = end == std::string::npos ? end : end + 1;
    } else {
      const std::size_t end = line.find(' ', at);
      arguments.push_back(line.substr(at, end - at));
      at = end;
    }
  }
  return arguments;
}

// A roff line of the synopsis as it reads on the page: .B and .I join their
// words with blanks, .RB, .IR and their kin join theirs without; \- is -.
std::string roff_text(const std::string& line) {
  std::string text;
  if (!line.starts_with(".")) {
    text = line;
  } else {
    const std::string request = line.substr(1, line.find(' ') - 1);
    const bool alternating = request.size() == 2;
    for (const std::string& argument : roff_arguments(line))
      text += (text.empty() || alternating ? "" : " ") + argument;
  }
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') ++i;
    plain += text[i];
  }
  return plain;
}

// The synopsis of the manual page: its lines between .br, each as it reads.
std::vector<std::string> manual_synopsis(const std::string& page) {
  const std::size_t start = page.find(".SH SYNOPSIS\n");
  const std::size_t end = page.find("\n.SH ", start + 1);
  std::istringstream lines(page.substr(start, end - start));
  std::vector<std::string> synopsis(1);
  std::string line;
  std::getline(lines, line);  // .SH SYNOPSIS
  while (std::getline(lines, line)) {
    if (line == ".br") {
      synopsis.emplace_back();
      continue;
    }
    const std::string text = roff_text(line);
    if (!text.empty()) synopsis.back() += (synopsis.back().empty() ? "" : " ") + text;
  }
  return synopsis;
}

TEST(Synopsis, TheManualPageShowsEachCommandAsItsHelpDoes) {
  TempDir dir;
  std::map<std::string, std::string> manual;
  for (const std::string& usage : manual_synopsis(source_file("docs/timbrale.1"))) {
    ASSERT_TRUE(usage.starts_with("timbrale")) << usage;
    const std::string words = usage.size() > 9 ? usage.substr(9) : "";
    manual[words.substr(0, words.find(' '))] = usage;
  }
  for (const cli::Command& command : cli::commands()) {
    const cli_testing::CommandRun run = run_command(dir, {command.name, "--help"});
    ASSERT_EQ(run.status, 0) << command.name;
    // The usage line, broken into lines under the command's name, as one.
    std::string usage;
    for (const std::string& line : cli_testing::lines_of(run.out)) {
      if (!usage.empty() && !line.starts_with(" ")) break;
      usage += (usage.empty() ? "" : " ") + line.substr(line.find_first_not_of(' ', usage.empty() ? 6 : 0));
    }
    ASSERT_TRUE(manual.contains(command.name)) << command.name << " is not in the manual's synopsis";
    EXPECT_EQ(manual[command.name], usage) << command.name;
  }
}

TEST(Synopsis, TheCommandsPageShowsTheUsageOfHelp) {
  TempDir dir;
  const cli_testing::CommandRun run = run_command(dir, {"--help"});
  ASSERT_EQ(run.status, 0);
  // The usage lines of --help, up to its first blank line, without their
  // first seven columns ("Usage: " and the blanks under it).
  std::string usage;
  for (const std::string& line : cli_testing::lines_of(run.out)) {
    if (line.empty()) break;
    usage += line.substr(7) + "\n";
  }
  const std::string page = source_file("docs/commands.md");
  const std::size_t block = page.find("```\ntimbrale\n");
  ASSERT_NE(block, std::string::npos);
  const std::size_t start = block + 4;
  EXPECT_EQ(page.substr(start, page.find("```", start) - start), usage);
}

}  // namespace
