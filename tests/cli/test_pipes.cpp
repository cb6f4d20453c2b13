// `-` for the standard streams, end to end: dumps through pipes give the
// same bytes as through files, errors write nothing, a terminal is refused,
// `./-` is a file, and at most one input is standard input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

using cli_testing::CommandRun;
using cli_testing::run_command;
using dump_testing::Image;
using testing_support::TempDir;

// Runs the program on dumps in a scratch directory and compares exit status, output and error text
// with what a run on named files gives or with fixed messages. SetUp writes the dumps before each
// test; piped() then redirects the standard streams through files, while the terminal test hands
// run_command a pseudo-terminal's name instead. The send test puts a FIFO in place of the port and
// collects what arrives there on a thread.
class Pipes : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("bank.syx", bank);
    Image other = bank;
    // Flipping the lowest bit gives diff a real difference while the length stays that of a dump.
    other[200] ^= 0x01;  // a byte of program 1
    dir.write("other.syx", other);
    // One byte less than the full image, so the length check has to refuse it.
    dir.write("short.syx", Image(bank.begin(), bank.end() - 1));
  }

  // The file of dir as standard input, standard output into a file outside dir.
  CommandRun piped(const std::vector<std::string>& args, const std::string& in = "bank.syx") {
    const std::string in_path = (dir.path() / in).string();
    const std::string out_path = (captures.path() / "out").string();
    // Standard output goes to a file here, so its bytes are read back and put into run.out;
    // callers can then treat the result like that of a plain run_command. Status and error text
    // stay as run_command returned them.
    CommandRun run = run_command(dir, args, "C.UTF-8", out_path.c_str(), in_path.c_str());
    const Image out = captures.read("out");
    run.out.assign(out.begin(), out.end());
    return run;
  }

  TempDir dir;
  // Kept apart from dir, so captured output and the FIFO never appear among the files the commands
  // work on.
  TempDir captures;
  const Image bank = cli_testing::named_image();
};

std::string text_of(const Image& image) {
  // Built from the range and not from a C string, so zero bytes in a dump are kept and the
  // comparison covers the whole image.
  return std::string(image.begin(), image.end());
}

TEST_F(Pipes, ADumpThroughPipesIsTheDumpThroughFiles) {
  struct Case {
    std::vector<std::string> options;
    std::string summary;
  };
  const Case cases[] = {
      {{"generate", "--model", "3", "--start", "10", "--end", "12", "--seed", "4242", "--strength", "8"},
       "generated programs 10 to 12 from model 3 with seed 4242\n"
       "  (--model 3 --start 10 --end 12 --seed 4242 --strength 8)\n"},
      {{"cross", "--model", "3", "--mate", "60", "--start", "10", "--end", "12", "--seed", "4242"},
       "crossed programs 10 to 12 from model 3 and mate 60 with seed 4242\n"
       "  (--model 3 --mate 60 --start 10 --end 12 --seed 4242)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> through_files = c.options;
    // The output is named after the command, generate.syx or cross.syx, so the second case does
    // not overwrite the first. The fixed seed is what makes the file run and the pipe run
    // comparable byte for byte.
    through_files.insert(through_files.end(), {"bank.syx", c.options[0] + ".syx"});
    const CommandRun file_run = run_command(dir, through_files);
    ASSERT_EQ(file_run.status, 0) << file_run.err;
    EXPECT_EQ(file_run.out, c.summary);

    std::vector<std::string> through_pipes = c.options;
    through_pipes.insert(through_pipes.end(), {"-", "-"});
    const CommandRun pipe_run = piped(through_pipes);
    ASSERT_EQ(pipe_run.status, 0) << pipe_run.err;
    // The dump alone on standard output, the summary on standard error.
    EXPECT_EQ(pipe_run.out, text_of(dir.read(c.options[0] + ".syx"))) << c.options[0];
    EXPECT_EQ(pipe_run.err, c.summary);
  }
}

TEST_F(Pipes, ReadersTakeStandardInputAsAFile) {
  struct Case {
    std::vector<std::string> from_file;
    std::vector<std::string> from_input;
  };
  const Case cases[] = {
      {{"list", "bank.syx"}, {"list", "-"}},
      {{"show", "bank.syx", "3", "97"}, {"show", "-", "3", "97"}},
      {{"diff", "bank.syx", "other.syx"}, {"diff", "-", "other.syx"}},
      {{"diff", "--values", "other.syx", "bank.syx"}, {"diff", "--values", "other.syx", "-"}},
  };
  for (const Case& c : cases) {
    const CommandRun file_run = run_command(dir, c.from_file);
    const CommandRun input_run = piped(c.from_input);
    // Without this, two runs that both printed nothing would count as equal below.
    EXPECT_FALSE(file_run.out.empty()) << c.from_file[0];
    EXPECT_EQ(input_run.out, file_run.out) << c.from_input[0];
    // Compared with the file run and not with 0, so the test holds whatever status a command uses
    // for its result, such as diff on two dumps that differ.
    EXPECT_EQ(input_run.status, file_run.status) << c.from_input[0];
    EXPECT_EQ(input_run.err, "") << input_run.err;
  }
}

TEST_F(Pipes, ABadDumpWritesNothingToStandardOutput) {
  for (const std::string& in : {std::string("short.syx"), std::string("-")}) {
    // Standard input is short.syx in both rounds; the first round names the file as its operand
    // instead. Either way the output operand is '-', so a dump begun too early would show up in
    // run.out.
    const CommandRun run = piped({"generate", "--model", "3", "--start", "10", "--end", "19", "--seed", "1", in, "-"}, "short.syx");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string name = in == "-" ? "standard input" : in;
    EXPECT_EQ(run.err, "timbrale: " + name + ": Not a Valid M1 SYSEX file -- Wrong File Length!!!\n");
  }
  // Longer than a dump by far: read to its end, and refused all the same.
  dir.write("huge.syx", Image(100000, 0x01));
  const CommandRun run = piped({"list", "-"}, "huge.syx");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "timbrale: standard input: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n");
}

// A pseudo-terminal: the program gets its far end.
class Terminal {
 public:
  Terminal() {
    // O_NOCTTY keeps the terminal from becoming the test's own controlling terminal, and O_CLOEXEC
    // keeps this end from passing to the program the test starts.
    near_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(near_, 0);
    EXPECT_EQ(grantpt(near_), 0);
    EXPECT_EQ(unlockpt(near_), 0);
    // ptsname returns a pointer to storage that a later call may overwrite, so the name is copied.
    name_ = ptsname(near_);
  }
  ~Terminal() { close(near_); }
  // The destructor closes near_, so a copy would close the same descriptor twice.
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  const char* name() const { return name_.c_str(); }
  // What the program wrote to the terminal.
  std::string shown() const {
    // Reading consumes the output: a second call returns just what came since the first.
    std::string text;
    char chunk[512];
    // Stops once 100 ms pass with nothing to read. A hang-up also wakes poll, though read then has
    // no data to give, so the break on n <= 0 is needed to keep the loop from spinning.
    for (pollfd fd{near_, POLLIN, 0}; poll(&fd, 1, 100) > 0;) {
      const ssize_t n = read(near_, chunk, sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int near_ = -1;
  std::string name_;
};

// A terminal where a dump stream is expected is a usage error, alike for
// every command, before anything is read, written or opened.
TEST_F(Pipes, ATerminalIsRefusedForADumpByEveryCommand) {
  struct Case {
    std::vector<std::string> args;
    bool output;  // the terminal is standard output, else standard input
  };
  const std::vector<std::string> range = {"--model", "3", "--start", "10", "--end", "19"};
  // Puts the shared range between the command and its operands: run("generate", {"bank.syx", "-"})
  // gives generate --model 3 --start 10 --end 19 bank.syx -.
  auto run = [&range](const char* command, std::vector<std::string> rest) {
    std::vector<std::string> args = {command};
    args.insert(args.end(), range.begin(), range.end());
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
  };
  // The '-' also stands inside option values and operands, as in --draw-file - and 40=-:12. The
  // directory nodir does not exist, so send and receive would report the port instead if they
  // tried to open it before checking the terminal.
  const Case cases[] = {
      {{"list", "-"}, false},
      {{"list", "bank.syx", "-"}, false},
      {{"dups", "-"}, false},
      {{"show", "-", "3"}, false},
      {{"diff", "bank.syx", "-"}, false},
      {{"send", "--port", "nodir/midi", "-"}, false},
      {run("generate", {"-", "new.syx"}), false},
      {run("generate", {"--draw-file", "-", "bank.syx", "new.syx"}), false},
      {run("cross", {"--mate", "4", "--mate-file", "-", "bank.syx", "new.syx"}), false},
      {{"copy", "40=-:12", "bank.syx", "new.syx"}, false},
      {{"swap", "1", "2", "-", "new.syx"}, false},
      {{"rename", "1", "Pad", "-", "new.syx"}, false},
      {run("generate", {"bank.syx", "-"}), true},
      {run("cross", {"--mate", "4", "bank.syx", "-"}), true},
      {{"copy", "40=12", "bank.syx", "-"}, true},
      {{"swap", "1", "2", "bank.syx", "-"}, true},
      {{"rename", "1", "Pad", "bank.syx", "-"}, true},
      {{"receive", "--port", "nodir/midi", "-"}, true},
  };
  const std::vector<std::string> before = dir.entries();
  for (const Case& c : cases) {
    // A fresh terminal for each case, so text left by one command cannot be taken for the next
    // one's.
    Terminal terminal;
    const CommandRun refused = run_command(dir, c.args, "C.UTF-8", c.output ? terminal.name() : nullptr,
                                           c.output ? nullptr : terminal.name());
    EXPECT_EQ(refused.status, 2) << c.args[0];
    cli_testing::expect_error_line(
        refused, c.output ? "timbrale: standard output: is a terminal: give OUT as a file, or send standard"
                          : "timbrale: standard input: is a terminal: give the dump as a file, or from a",
        true);
    // When the terminal is standard output, anything printed has to be looked for there; otherwise
    // run_command has captured it.
    EXPECT_EQ(c.output ? terminal.shown() : refused.out, "") << c.args[0];
    // The listing must match the one taken before the loop, so a new.syx left by a refused command
    // would fail here.
    EXPECT_EQ(dir.entries(), before) << c.args[0];
  }
}

TEST_F(Pipes, DotSlashDashIsAFile) {
  dir.write("-", bank);
  const CommandRun listed = run_command(dir, {"list", "./-"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_TRUE(listed.out.starts_with(" 0  Prog 00\n")) << listed.out;
  // The error names standard input, which shows that ./- was not counted as a second use of it.
  // The status is 2 here, where list and generate give 1 for the same message.
  const CommandRun both = run_command(dir, {"diff", "./-", "-"});  // one '-' only: standard input, empty
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err, "timbrale: standard input: Not a Valid M1 SYSEX file -- Wrong File Length!!!\n");
  const CommandRun made = run_command(dir, {"generate", "--model", "3", "--start", "10", "--end", "19", "--seed", "5", "bank.syx", "./-x"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_TRUE(dir.exists("-x"));
}

TEST_F(Pipes, SendTakesTheDumpFromStandardInput) {
  const std::string fifo = (captures.path() / "port").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The instrument's end is open before the command starts, or the port's
  // open (which does not wait) finds no reader; a writer of the test's own
  // keeps it from reading an end of file before the command has written.
  const int in = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(in, 0);
  // Clears O_NONBLOCK, which was needed just for the open. Left set, a read on the still empty
  // FIFO would fail at once and end the thread's loop before the dump came.
  ASSERT_EQ(fcntl(in, F_SETFL, 0), 0);
  // Opening a FIFO for writing waits for a reader; in is already open, so this returns at once.
  const int keeper = open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(keeper, 0);
  std::string arrived;
  // Loops until read returns 0, which happens when the last writer has closed and the FIFO is
  // drained. The thread alone touches arrived until join returns.
  std::thread instrument([in, &arrived] {
    char chunk[4096];
    for (ssize_t n; (n = read(in, chunk, sizeof chunk)) > 0;) arrived.append(chunk, static_cast<std::size_t>(n));
  });
  const CommandRun run = piped({"send", "--port", fifo, "-"});
  // Must come before join: while this writer is open the thread never sees the end of file, and
  // join would wait forever. Bytes still in the FIFO are delivered first.
  close(keeper);
  instrument.join();
  // Closed after join, since the thread reads from this descriptor until it ends.
  close(in);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(arrived, text_of(bank));
  EXPECT_TRUE(run.out.starts_with("sent standard input: 14179 bytes to ")) << run.out;
}

}  // namespace
