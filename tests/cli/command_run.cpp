#include "tests/cli/command_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "cli/commands.h"
#include "tests/timbrale/unprivileged.h"

namespace cli_testing {

namespace {

std::string read_file(const testing_support::fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// In the child: the directory, the three standard streams, the locale, then the program.
[[noreturn]] void exec_program(const testing_support::TempDir& dir, std::vector<char*>& argv,
                               const std::string& in_path, const std::string& out_path,
                               const std::string& err_path, const char* locale) {
  // Opened before the chdir below, so a relative path is taken from the test's own directory, not
  // from dir.
  const int in = open(in_path.c_str(), O_RDONLY);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // _exit leaves the buffers and exit handlers inherited from the test process alone; 126 marks a
  // failed setup, 127 a failed execv.
  if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(err, 2) < 0) _exit(126);
  if (out_path == kNoOutput) {
    close(1);
  } else if (out_path == kClosedPipe) {
    int ends[2];
    // With the read end closed no reader is left, so a write raises SIGPIPE or fails with EPIPE.
    if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], 1) < 0) _exit(126);
  } else {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, 1) < 0) _exit(126);
  }
  if (chdir(dir.path().c_str()) != 0) _exit(126);
  setenv("LC_ALL", locale, 1);
  unsetenv("TERM");
  unsetenv("POSIXLY_CORRECT");  // options may follow the file names
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

void fill_named_bank(Bank& bank) {
  dump_testing::fill_bank(bank, 5);
  for (int p = 0; p < kPrograms; ++p) {
    char name[kNameBytes + 1];
    std::snprintf(name, sizeof name, "Prog %02d   ", p);
    std::memcpy(bank[p], name, kNameBytes);
    // Both types stay within 0 to 32: program 3 gets 21 and 16, program 5 gets 35 % 33 = 2 and 26.
    bank[p][11] = static_cast<std::int8_t>((p * 7) % 33);
    bank[p][12] = static_cast<std::int8_t>((p * 5 + 1) % 33);
  }
}

dump_testing::Image named_image() {
  Bank bank{};
  fill_named_bank(bank);
  return dump_testing::image_of(bank);
}

void expect_error_line(const CommandRun& run, const std::string& first_words, bool usage) {
  if (first_words.empty()) {
    EXPECT_EQ(run.err, "");
    return;
  }
  // first_words as broken into lines, or as one line however it is broken.
  EXPECT_TRUE(run.err.starts_with(first_words) || unbroken(run.err).starts_with(first_words)) << run.err;
  const bool named = cli::find_command(run.command) != nullptr;
  const std::string kTry = "Try 'timbrale " + (named ? run.command + " " : "") + "--help'.\n";
  std::string message = run.err;
  if (usage) {
    EXPECT_TRUE(run.err.ends_with(kTry)) << run.err;
    message.resize(message.size() - std::min(message.size(), kTry.size()));
  }
  // The error whole on its line, however long (first_words holds its line
  // end where the case gives the whole line): standard error is not a
  // terminal.
  EXPECT_TRUE(message.ends_with("\n")) << run.err;
}

std::size_t columns_of(const std::string& line) {
  // UTF-8: each byte but a continuation byte begins a character.
  return static_cast<std::size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string unbroken(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string without_blanks(const std::string& text) {
  std::string kept;
  for (const char c : text)
    if (c != ' ' && c != '\n') kept += c;
  return kept;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // Without a final line end find gives npos and min the text's size, so the tail still counts
    // as a line.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

namespace {

// The program's copy that the tests run while one is made (empty: the build's).
std::string copied_program;

// Whether the user without privileges may run the program at path, as a
// child that has given up root finds.
bool unprivileged_can_run(const std::string& path) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (!testing_support::unprivileged_detail::drop_privileges().empty()) _exit(2);
    _exit(access(path.c_str(), X_OK) == 0 ? 0 : 1);
  }
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The program copied into a fresh directory under /tmp that every user may
// enter, run by the tests while this lives.
class ProgramCopy {
 public:
  ProgramCopy() {
    std::string pattern = "/tmp/timbrale-program-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      why_ = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    directory_ = pattern;
    const testing_support::fs::path program = directory_ / "timbrale";
    std::error_code error;
    testing_support::fs::copy_file(program_path(), program, error);
    if (!error) chmod(directory_.c_str(), 0755);
    if (!error && chmod(program.c_str(), 0755) == 0)
      copied_program = program.string();
    else
      why_ = "copying " + program_path() + " to " + program.string() + ": " + error.message();
  }
  ~ProgramCopy() {
    copied_program.clear();
    std::error_code error;
    if (!directory_.empty()) testing_support::fs::remove_all(directory_, error);
  }
  ProgramCopy(const ProgramCopy&) = delete;
  ProgramCopy& operator=(const ProgramCopy&) = delete;
  // Why the copy could not be made; empty when it was.
  const std::string& why() const { return why_; }

 private:
  testing_support::fs::path directory_;
  std::string why_;
};

}  // namespace

std::string program_path() {
  if (!copied_program.empty()) return copied_program;
  return std::string(TIMBRALE_BINARY_DIR) + "/timbrale";
}

void check_commands_unprivileged(const testing_support::TempDir& dir, const std::function<void()>& checks) {
  if (geteuid() != 0 || unprivileged_can_run(program_path())) {
    dump_testing::check_unprivileged(dir, checks);
    return;
  }
  const ProgramCopy copy;
  if (!copy.why().empty())
    GTEST_SKIP() << "the user without privileges cannot reach " << program_path() << ", and " << copy.why();
  dump_testing::check_unprivileged(dir, checks);
}

CommandLine::CommandLine(std::string program, const std::vector<std::string>& args) {
  words.push_back(std::move(program));
  words.insert(words.end(), args.begin(), args.end());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
}

void exec_in(const testing_support::TempDir& dir, const CommandLine& command) {
  if (chdir(dir.path().c_str()) != 0) _exit(126);
  setenv("LC_ALL", "C.UTF-8", 1);
  execv(command.argv[0], command.argv.data());
  _exit(127);
}

CommandRun run_command(const testing_support::TempDir& dir, const std::vector<std::string>& args,
                       const char* locale, const char* stdout_path, const char* stdin_path) {
  const testing_support::TempDir captures;  // outside dir, so that dir holds only what the command made
  const std::string out_path = stdout_path != nullptr ? stdout_path : (captures.path() / "out").string();
  const std::string err_path = (captures.path() / "err").string();

  std::string program = program_path();
  std::vector<std::string> words = args;
  std::vector<char*> argv = {program.data()};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  CommandRun run;
  if (!args.empty()) run.command = args.front();
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0)
    exec_program(dir, argv, stdin_path != nullptr ? stdin_path : "/dev/null", out_path, err_path, locale);
  int wait_status = 0;
  if (waitpid(child, &wait_status, 0) == child && WIFEXITED(wait_status))
    run.status = WEXITSTATUS(wait_status);
  if (stdout_path == nullptr) run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

}  // namespace cli_testing
