// The program's commands run as processes: the built program, in a scratch
// directory, with standard input not a terminal and no terminal named.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"

namespace cli_testing {

struct CommandRun {
  int status = -1;  // the exit status; -1 when the program did not exit
  std::string out;  // standard output
  std::string err;  // standard error
  std::string command;  // the first argument: the command run, or an option
};

// As stdout_path: a pipe whose reader has gone before the program starts,
// or no standard output at all (its descriptor closed).
constexpr const char* kClosedPipe = "|closed pipe|";
constexpr const char* kNoOutput = "|no output|";

// Runs `timbrale ARGS...` in dir, in the given locale (LC_ALL), with stdout
// going to stdout_path when one is given (a file or device, or one of the
// two above), captured otherwise; stdin comes from stdin_path when one is
// given, /dev/null otherwise.
CommandRun run_command(const testing_support::TempDir& dir, const std::vector<std::string>& args,
                       const char* locale = "C.UTF-8", const char* stdout_path = nullptr,
                       const char* stdin_path = nullptr);

// The error a command prints: standard error starts with first_words (as
// broken into lines, or with its line ends read as blanks) and
// is one line, or, after a usage error, that line and "Try 'timbrale CMD
// --help'." of the command run ("Try 'timbrale --help'." when the first
// argument names none); with no first_words, standard error is empty. Into
// a pipe each error stays one line, however long.
void expect_error_line(const CommandRun& run, const std::string& first_words, bool usage);

// The lines of text, without their line ends.
std::vector<std::string> lines_of(const std::string& text);
// The columns a line of UTF-8 text of one-column characters takes.
std::size_t columns_of(const std::string& line);
// Text as one line: the line ends of messages broken to the width as blanks.
std::string unbroken(std::string text);
// text without its blanks and line ends: a message as said, however it is
// broken into lines.
std::string without_blanks(const std::string& text);

// The path of the program under test.
std::string program_path();

// Runs checks that a permission must fail as dump_testing::check_unprivileged
// does, with the program where the user without privileges can run it: a
// build that user cannot reach (inside a directory only root may enter) is
// copied for the while into a fresh directory that user may enter; the test
// is skipped, saying why, where it cannot be.
void check_commands_unprivileged(const testing_support::TempDir& dir, const std::function<void()>& checks);

// A program's command line as execv takes it, made before a fork (the
// child then allocates nothing).
struct CommandLine {
  explicit CommandLine(std::string program, const std::vector<std::string>& args);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;
  std::vector<std::string> words;
  std::vector<char*> argv;
};
// In a forked child whose streams are set: the command run in dir, in the
// C.UTF-8 locale; status 126 or 127 when it cannot be.
[[noreturn]] void exec_in(const testing_support::TempDir& dir, const CommandLine& command);

// A bank whose programs are named "Prog NN" and have valid effect types,
// with 8-bit values elsewhere; its dump image.
void fill_named_bank(Bank& bank);
dump_testing::Image named_image();

}  // namespace cli_testing
