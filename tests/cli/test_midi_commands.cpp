// receive, send and ports as a user runs them, without MIDI hardware: a
// pseudo-terminal pair in raw mode stands for the port, the program holds
// its far end (the name given to --port) and the test plays the instrument
// at the near end.
#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/cli/port_pair.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

using namespace std::chrono_literals;
using cli_testing::CommandRun;
using cli_testing::PortPair;
using cli_testing::unbroken;
using dump_testing::Image;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

// ------------------------------------------------------------ the port

// ------------------------------------------------------------ the program

// How the program runs: the shipped one, or the test build with its seams
// set from the environment (tests/support/transfer_pause.cpp).
struct Seams {
  std::vector<std::pair<std::string, std::string>> environment;
};

std::string seam_program() {
  return std::string(TIMBRALE_BINARY_DIR) + "/timbrale_transfertest";
}

// The program running in the background, its output read through pipes.
class Running {
 public:
  // With a terminal, standard error goes to it instead of a pipe.
  Running(const TempDir& dir, const std::vector<std::string>& args, int terminal = -1)
      : Running(dir, args, terminal, nullptr) {}
  // The test build, with its seams.
  Running(const TempDir& dir, const std::vector<std::string>& args, const Seams& seams)
      : Running(dir, args, -1, &seams) {}
  // Standard output a pipe whose reader has gone before the program starts.
  struct ClosedOutput {};
  Running(const TempDir& dir, const std::vector<std::string>& args, ClosedOutput)
      : Running(dir, args, -1, nullptr, true) {}
  // Standard input read from a file: a script of session commands.
  struct Input {
    std::string path;
  };
  Running(const TempDir& dir, const std::vector<std::string>& args, const Input& input)
      : Running(dir, args, -1, nullptr, false, input.path.c_str()) {}

 private:
  Running(const TempDir& dir, const std::vector<std::string>& args, int terminal, const Seams* seams,
          bool closed_output = false, const char* input = "/dev/null") {
    int out[2];
    int err[2];
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    if (closed_output) {
      close(out[0]);
      out[0] = -1;
    }
    const cli_testing::CommandLine command(seams != nullptr ? seam_program() : cli_testing::program_path(), args);
    pid_ = fork();
    if (pid_ == 0) {
      const int in = open(input, O_RDONLY);
      if (in < 0 || dup2(in, 0) < 0 || dup2(out[1], 1) < 0 || dup2(terminal >= 0 ? terminal : err[1], 2) < 0)
        _exit(126);
      if (seams != nullptr)
        for (const auto& [name, value] : seams->environment) setenv(name.c_str(), value.c_str(), 1);
      cli_testing::exec_in(dir, command);
    }
    started_ = Clock::now();
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

 public:
  ~Running() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // Reads standard error until it holds text (wherever its lines were
  // broken); false if it does not within the time given.
  bool wait_for(const std::string& text, std::chrono::seconds limit = 10s) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (unbroken(err_text_).find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{err_, POLLIN, 0};
      if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[512];
      const ssize_t n = read(err_, chunk, sizeof chunk);
      if (n <= 0) return false;
      err_text_.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }

  void signal(int number) const { kill(pid_, number); }
  pid_t pid() const { return pid_; }

  // Waits for the end; its status and everything it wrote.
  CommandRun finish() {
    CommandRun run;
    run.out = read_rest(out_);
    run.err = err_text_ + read_rest(err_);
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, 0, &usage) == pid_) {
      if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) ended_by_ = WTERMSIG(status);
      cpu_ = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    }
    took_ = std::chrono::duration<double>(Clock::now() - started_).count();
    ended_ = true;
    return run;
  }

  // The signal that ended the program, 0 if it exited.
  int ended_by() const { return ended_by_; }
  // Its processor time and the time from its start to its end, in seconds.
  double cpu() const { return cpu_; }
  double took() const { return took_; }

 private:
  static std::string read_rest(int fd) {
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
    return text;
  }

  static double seconds_of(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  int ended_by_ = 0;
  double cpu_ = 0;
  double took_ = 0;
  Clock::time_point started_{};
  std::string err_text_;
};

const std::string kWaiting = "on the instrument, start its MIDI data dump of all programs";
const std::string kTryAgain = "Nothing written. For another try, start the dump on the instrument";

// A dump as an instrument sends it: the maker's ID in its header is not
// the non-commercial 0x7D of the demo bank, of which send gives notice.
Image the_dump() {
  Image dump = cli_testing::named_image();
  dump[kMakerByte] = 0x01;
  return dump;
}

// The dump as a busy cable brings it: a note and a stray end byte first,
// then pieces of a few bytes with clock and active-sensing bytes between.
std::vector<Image> in_pieces(const Image& dump) {
  std::vector<Image> pieces = {{0x90, 0x3C, 0x40, 0xFE, 0x80, 0x3C, 0x00, 0xF7, 0x33}};
  for (std::size_t at = 0; at < dump.size(); at += 11) {
    Image piece(dump.begin() + static_cast<long>(at),
                dump.begin() + static_cast<long>(std::min(at + 11, dump.size())));
    piece.insert(piece.begin() + 3, at % 3 ? 0xF8 : 0xFE);
    pieces.push_back(piece);
  }
  return pieces;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ------------------------------------------------------------ receive

TEST(Receive, WritesTheDumpSentInPiecesWithOtherBytesAround) {
  TempDir dir;
  PortPair port;
  Running program(dir, {"receive", "--port", port.name(), "new.syx"});
  ASSERT_TRUE(program.wait_for(kWaiting));
  const Image dump = the_dump();
  for (const Image& piece : in_pieces(dump)) {
    port.play(piece);
    std::this_thread::sleep_for(100us);
  }
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "received new.syx: 14179 bytes from " + port.name() + "\n");
  EXPECT_TRUE(run.err.starts_with("Waiting up to 60 seconds for the dump on " + port.name())) << run.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"new.syx"});
  EXPECT_EQ(dir.read("new.syx"), dump);
}

// Into a file or a pipe, a name longer than a line stays whole on a line of
// its own, for grep; the line's other words keep within 80 columns.
TEST(Receive, KeepsANameLongerThanALineWholeOnItsLine) {
  TempDir dir;
  PortPair port;
  const std::string name(90, 'n');
  Running program(dir, {"receive", "--port", port.name(), name});
  ASSERT_TRUE(program.wait_for(kWaiting));
  port.play(the_dump());
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "received\n" + name + ":\n14179 bytes from " + port.name() + "\n");
}

TEST(Receive, ToStandardOutputWritesTheDumpThereAndTheLineOnStandardError) {
  TempDir dir;
  PortPair port;
  Running program(dir, {"receive", "--port", port.name(), "-"});
  ASSERT_TRUE(program.wait_for(kWaiting));
  const Image noise = {0xF0, 0x42, 0x30, 0xF7};  // a short bad message first: nothing reaches the output
  port.play(noise);
  const Image dump = the_dump();
  port.play(dump);
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string(dump.begin(), dump.end()));
  EXPECT_TRUE(run.err.ends_with("received standard output: 14179 bytes from " + port.name() + "\n"))
      << run.err;
  EXPECT_TRUE(dir.entries().empty());
}

TEST(Receive, ShowsProgressOnATerminal) {
  TempDir dir;
  PortPair port;
  PortPair terminal;
  Running program(dir, {"receive", "--port", port.name(), "new.syx"}, terminal.far_end());
  std::string shown;
  while (!contains(unbroken(shown), kWaiting)) {
    const Image bytes = terminal.take(1, 10s);
    ASSERT_FALSE(bytes.empty()) << shown;
    shown.append(bytes.begin(), bytes.end());
  }
  const Image dump = the_dump();
  // The first pieces one at a time, each once the line of the one before
  // is shown and the time between redraws has passed, so that each is
  // drawn however busy the machine is; then the rest at once.
  for (std::size_t at = 0; at < dump.size(); at += 1000) {
    const std::size_t lines = static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\r'));
    port.play(Image(dump.begin() + static_cast<long>(at),
                    dump.begin() + static_cast<long>(std::min(at + 1000, dump.size()))));
    if (at >= 3000) continue;
    while (static_cast<std::size_t>(std::count(shown.begin(), shown.end(), '\r')) == lines) {
      const Image bytes = terminal.take(1, 10s);
      ASSERT_FALSE(bytes.empty()) << "no line for the piece at " << at << ": " << shown;
      shown.append(bytes.begin(), bytes.end());
    }
    std::this_thread::sleep_for(150ms);  // longer than the time between redraws
  }
  const CommandRun run = program.finish();
  const Image rest = terminal.take(1 << 20, 500ms);
  shown.append(rest.begin(), rest.end());
  EXPECT_EQ(run.status, 0);
  // Redrawn as the pieces come, a bar partly filled among them.
  EXPECT_GE(std::count(shown.begin(), shown.end(), '\r'), 3) << shown;
  EXPECT_TRUE(contains(shown, " of 14179 bytes [#")) << shown;
  EXPECT_TRUE(contains(shown, "#.")) << shown;
  EXPECT_TRUE(shown.ends_with("\r14179 of 14179 bytes [" + std::string(30, '#') + "]  0:00 left\n")) << shown;
  EXPECT_EQ(dir.read("new.syx"), dump);
}

TEST(Receive, ADumpCutShortTimesOutAndWritesNothing) {
  TempDir dir;
  PortPair port;
  Running program(dir, {"receive", "--port", port.name(), "--timeout", "1", "new.syx"});
  ASSERT_TRUE(program.wait_for(kWaiting));
  const Image dump = the_dump();
  port.play(Image(dump.begin(), dump.begin() + 5000));
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      contains(unbroken(run.err), "timbrale: " + port.name() +
                                      ": the dump stopped after 5000 of 14179 bytes: nothing came for 3 seconds "))
      << run.err;
  EXPECT_TRUE(
      contains(run.err, "timbrale: " + port.name() + ": no dump began within 1 second; nothing written\n"))
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(dir.entries().empty());
}

struct RefusedDump {
  const char* label;
  Image dump;
  std::string text;  // the load screen's
};
// Test names and failure messages show the label, not the bytes.
void PrintTo(const RefusedDump& c, std::ostream* out) {
  *out << c.label;
}

class Refused : public ::testing::TestWithParam<RefusedDump> {};

TEST_P(Refused, WithTheLoadScreensTextAndNothingWritten) {
  TempDir dir;
  PortPair port;
  Running program(dir, {"receive", "--port", port.name(), "--timeout", "1", "new.syx"});
  ASSERT_TRUE(program.wait_for(kWaiting));
  port.play(GetParam().dump);
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(
      contains(unbroken(run.err), "timbrale: " + port.name() + ": " + GetParam().text + " " + kTryAgain))
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(dir.entries().empty());
}

Image with_byte(Image image, std::size_t offset, std::uint8_t value) {
  image[offset] = value;
  return image;
}

Image without(Image image, std::size_t offset) {
  image.erase(image.begin() + static_cast<long>(offset));
  return image;
}

// A message without an end, longer than any dump file is read.
Image endless() {
  Image bytes(kBufferBytes + 100, 0x11);
  bytes[0] = 0xF0;
  return bytes;
}

// A byte with bit 7 set inside the message is a MIDI status byte: it ends
// the message there (a real-time byte is dropped instead), so that the
// load screen's 8-bit check never sees one.
INSTANTIATE_TEST_SUITE_P(Dumps, Refused,
                         ::testing::Values(RefusedDump{"EightBitByte", with_byte(the_dump(), 9000, 0x90),
                                                       "the dump broke off after 9000 of 14179 bytes: a MIDI "
                                                       "status byte (0x90) came before its end"},
                                           RefusedDump{"OneByteShort", without(the_dump(), 700),
                                                       "Not a Valid M1 SYSEX file -- Wrong File Length!!!"},
                                           RefusedDump{"NoEndByte", endless(),
                                                       "Not a Valid M1 SYSEX file -- Wrong File Length!!!"}),
                         dump_testing::label_name<RefusedDump>);

TEST(Receive, TakesAGoodDumpAfterABadOne) {
  TempDir dir;
  PortPair port;
  Running program(dir, {"receive", "--port", port.name(), "new.syx"});
  ASSERT_TRUE(program.wait_for(kWaiting));
  port.play(without(the_dump(), 700));
  ASSERT_TRUE(program.wait_for(kTryAgain));
  port.play(the_dump());
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("new.syx"), the_dump());
}

TEST(Receive, AFileThatAppearsMeanwhileIsLeftUntouched) {
  TempDir dir;
  PortPair port;
  Running program(dir, {"receive", "--port", port.name(), "new.syx"});
  ASSERT_TRUE(program.wait_for(kWaiting));
  dir.write("new.syx", std::string("mine"));
  port.play(the_dump());
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "timbrale: new.syx: File Exists - Select Another Name!!!\n")) << run.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"new.syx"});
  EXPECT_EQ(dir.read("new.syx"), (Image{'m', 'i', 'n', 'e'}));
}

TEST(Receive, CtrlCEndsTheWaitWithNothingWritten) {
  TempDir dir;
  PortPair port;
  Running program(dir, {"receive", "--port", port.name(), "new.syx"});
  ASSERT_TRUE(program.wait_for(kWaiting));
  const Image dump = the_dump();
  port.play(Image(dump.begin(), dump.begin() + 3000));
  std::this_thread::sleep_for(200ms);
  program.signal(SIGINT);
  const CommandRun run = program.finish();
  // It says so and ends as stopped by the signal, so that a shell's loop
  // stops too.
  EXPECT_EQ(program.ended_by(), SIGINT);
  EXPECT_TRUE(run.err.ends_with("timbrale: new.syx: stopped: nothing written\n")) << run.err;
  EXPECT_TRUE(dir.entries().empty());
}

// ------------------------------------------------------------ send

TEST(Send, TheSameBytesArriveNoFasterThanACable) {
  TempDir dir;
  const Image dump = the_dump();
  dir.write("bank.syx", dump);
  PortPair port;
  const Clock::time_point start = Clock::now();
  Running program(dir, {"send", "--port", port.name(), "bank.syx"});
  const Image arrived = port.take(dump.size(), 5s);
  const CommandRun run = program.finish();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(arrived, dump);
  EXPECT_TRUE(run.out.starts_with("sent bank.syx: 14179 bytes to " + port.name() + " in ")) << run.out;
  EXPECT_GE(took, 0.9 * kDumpBytes / 3125.0);
  // Off a terminal, no progress: only what to do, in one line.
  EXPECT_FALSE(contains(run.err, "\r")) << run.err;
  EXPECT_TRUE(run.err.starts_with("Sending bank.syx to " + port.name())) << run.err;
  EXPECT_TRUE(run.err.ends_with("Ctrl+C stops.\n")) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// A serial port comes as the system set it up, for a terminal: the program
// puts it in raw mode while it uses it (no line ends changed, no bytes held
// back for a line, no echo) and gives the settings back afterwards.
TEST(Send, ATerminalPortIsUsedInRawModeAndGivenBack) {
  TempDir dir;
  const Image dump = the_dump();
  ASSERT_NE(std::find(dump.begin(), dump.end(), '\n'), dump.end());
  ASSERT_NE(std::find(dump.begin(), dump.end(), '\r'), dump.end());
  dir.write("bank.syx", dump);
  PortPair port(false);
  const termios before = port.settings();
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  ASSERT_NE(before.c_oflag & OPOST, 0u);
  Running program(dir, {"send", "--port", port.name(), "bank.syx"});
  const Image arrived = port.take(dump.size() + 100, 2s);
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(arrived, dump);
  const termios after = port.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(Receive, ATerminalPortIsUsedInRawMode) {
  TempDir dir;
  PortPair port(false);
  Running program(dir, {"receive", "--port", port.name(), "--timeout", "5", "new.syx"});
  ASSERT_TRUE(program.wait_for(kWaiting));
  port.play(the_dump());
  const CommandRun run = program.finish();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.read("new.syx"), the_dump());
  EXPECT_NE(port.settings().c_lflag & ICANON, 0u);
}

TEST(Send, CtrlCEndsTheMessageBegun) {
  TempDir dir;
  const Image dump = the_dump();
  dir.write("bank.syx", dump);
  PortPair port(false);  // as the system sets up a serial port
  const termios before = port.settings();
  Running program(dir, {"send", "--port", port.name(), "--pace", "1000", "bank.syx"});
  ASSERT_TRUE(program.wait_for("Ctrl+C stops."));
  const Image first = port.take(500, 5s);
  program.signal(SIGINT);
  const CommandRun run = program.finish();
  Image arrived = first;
  const Image rest = port.take(dump.size(), 500ms);
  arrived.insert(arrived.end(), rest.begin(), rest.end());
  EXPECT_EQ(program.ended_by(), SIGINT);
  EXPECT_TRUE(contains(run.err, "timbrale: " + port.name() + ": stopped after ")) << run.err;
  ASSERT_GE(arrived.size(), 500u);
  ASSERT_LT(arrived.size(), dump.size());
  EXPECT_TRUE(std::equal(arrived.begin(), arrived.end() - 1, dump.begin()));
  EXPECT_EQ(arrived.back(), 0xF7);
  // Given back as it was, before the signal ended the program.
  EXPECT_EQ(port.settings().c_lflag, before.c_lflag);
  EXPECT_EQ(port.settings().c_oflag, before.c_oflag);
}

// A stop while evolve holds a chord ends it: the note-offs go out before
// the program ends as signalled, and nothing after them is played.
TEST(Evolve, AStopWhileAChordIsHeldSendsItsNoteOffs) {
  TempDir dir;
  dir.write("bank.syx", the_dump());
  const TempDir scripts;
  const std::string script = scripts.write("script", "play 86\nplay 87\n").string();
  PortPair port;
  Running program(dir,
                  {"evolve", "--model", "3", "--port", port.name(), "--channel", "2", "--note", "60,64",
                   "--length", "60000", "--seed", "1", "bank.syx", "out.syx"},
                  Running::Input{script});
  // The dump, then silence, the program change and the chord on.
  const Image silence_and_chord = {0xB1, 123, 0, 0x81, 60, 64, 0x81, 64, 64, 0xC1, 86, 0x91, 60, 100, 0x91, 64, 100};
  const Image first = port.take(static_cast<std::size_t>(kDumpBytes) + silence_and_chord.size(), 15s);
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kDumpBytes) + silence_and_chord.size());
  EXPECT_TRUE(std::equal(silence_and_chord.begin(), silence_and_chord.end(), first.end() - 17));
  program.signal(SIGINT);
  const CommandRun run = program.finish();
  EXPECT_EQ(program.ended_by(), SIGINT) << run.err;
  EXPECT_EQ(port.take(64, 500ms), (Image{0x81, 60, 64, 0x81, 64, 64}));
  EXPECT_EQ(run.out.find("playing 87"), std::string::npos) << run.out;
}

TEST(Send, ShowsProgressOnATerminal) {
  TempDir dir;
  const Image dump = the_dump();
  dir.write("bank.syx", dump);
  PortPair port;
  PortPair terminal;
  std::string shown;
  Running program(dir, {"send", "--port", port.name(), "bank.syx"}, terminal.far_end());
  std::thread screen([&] {
    const Image bytes = terminal.take(1 << 20, 2s);
    shown.assign(bytes.begin(), bytes.end());
  });
  const Image arrived = port.take(dump.size(), 5s);
  const CommandRun run = program.finish();
  screen.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(arrived, dump);
  // Redrawn in place, ended with a line end, the result on standard output only.
  EXPECT_GT(std::count(shown.begin(), shown.end(), '\r'), 10) << shown;
  EXPECT_TRUE(contains(shown, " of 14179 bytes [" + std::string(15, '#') + std::string(15, '.') + "]  0:0"))
      << shown;
  EXPECT_TRUE(shown.ends_with("\r14179 of 14179 bytes [" + std::string(30, '#') + "]  0:00 left\n")) << shown;
  EXPECT_FALSE(contains(shown, "sent bank.syx")) << shown;
  EXPECT_TRUE(run.out.starts_with("sent bank.syx: ")) << run.out;
}

// ------------------------------------------------------------ ports

bool alsa_sees_a_card() {
  glob_t found{};
  const bool any = glob("/dev/snd/controlC*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

TEST(Ports, WithoutAMidiSystemSaysSo) {
  if (alsa_sees_a_card()) GTEST_SKIP() << "this machine has a sound card";
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ports"}, {"receive", "new.syx"}, {"send", "bank.syx"}}) {
    dir.write("bank.syx", the_dump());
    const CommandRun run = cli_testing::run_command(dir, args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_TRUE(
        run.err.starts_with("timbrale: no MIDI system here: ALSA finds no sound card or MIDI interface"))
        << run.err;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bank.syx"});
  }
}

// ------------------------------------------------------------ without ALSA

// LD_LIBRARY_PATH, for the programs started while it lives, names the
// folder of a libasound.so.2 that holds none of ALSA's functions.
class UnusableAlsa {
 public:
  UnusableAlsa() {
    if (const char* before = std::getenv("LD_LIBRARY_PATH")) before_ = before;
    setenv("LD_LIBRARY_PATH", TIMBRALE_NOT_ALSA_DIR, 1);
  }
  ~UnusableAlsa() {
    if (before_) {
      setenv("LD_LIBRARY_PATH", before_->c_str(), 1);
    } else {
      unsetenv("LD_LIBRARY_PATH");
    }
  }
  UnusableAlsa(const UnusableAlsa&) = delete;
  UnusableAlsa& operator=(const UnusableAlsa&) = delete;

 private:
  std::optional<std::string> before_;
};

TEST(Ports, WithAnUnusableAlsaLibrarySaysWhatIsMissing) {
  const UnusableAlsa no_alsa;
  TempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"ports"},
                                               {"receive", "new.syx"},
                                               {"send", "bank.syx"},
                                               {"receive", "--port", "hw:1,0,0", "new.syx"},
                                               {"send", "--port", "hw:1", "bank.syx"}}) {
    dir.write("bank.syx", the_dump());
    const CommandRun run = cli_testing::run_command(dir, args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    cli_testing::expect_error_line(run, "timbrale: no MIDI system here: ALSA's library lacks snd_", false);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bank.syx"});
  }
}

// A name without a slash that names no port says so, with why there are
// none when ALSA finds no card (or cannot be used); a file of that name
// here is no port until given with a path. Where this machine has sound
// cards, ALSA's own ports stand beside the name, which matches none.
TEST(Ports, ANameThatNamesNoPortSaysSo) {
  constexpr const char* kName = "NO-SUCH-INTERFACE";
  struct Case {
    std::vector<std::string> args;
    bool file_here;  // a file named kName in the directory
    bool alsa_usable;
  };
  const Case cases[] = {
      {{"send", "--port", kName, "bank.syx"}, false, true},
      {{"receive", "--port", kName, "new.syx"}, false, true},
      {{"evolve", "--model", "3", "--port", kName, "bank.syx", "new.syx"}, false, true},
      {{"send", "--port", kName, "bank.syx"}, true, true},
      {{"send", "--port", kName, "bank.syx"}, true, false},
  };
  const bool cards = alsa_sees_a_card();
  for (const Case& c : cases) {
    std::optional<UnusableAlsa> no_alsa;
    if (!c.alsa_usable) no_alsa.emplace();
    TempDir dir;
    dir.write("bank.syx", the_dump());
    if (c.file_here) dir.write(kName, the_dump());
    const std::vector<std::string> before = dir.entries();
    const CommandRun run = cli_testing::run_command(dir, c.args);
    const std::string said = unbroken(run.err);
    EXPECT_EQ(run.status, 1) << c.args[0];
    EXPECT_EQ(run.out, "") << c.args[0];
    if (!c.alsa_usable) {
      EXPECT_TRUE(said.starts_with("timbrale: no MIDI system here: ALSA's library lacks snd_")) << run.err;
    } else if (cards) {
      EXPECT_TRUE(said.starts_with(std::string("timbrale: no MIDI port named ") + kName)) << run.err;
    } else {
      EXPECT_TRUE(said.starts_with(std::string("timbrale: no MIDI port named ") + kName +
                                   ": ALSA finds no sound card or MIDI interface"))
          << run.err;
    }
    const std::string hint = std::string("; a device file needs a path: ./") + kName + " ";
    EXPECT_EQ(said.ends_with(hint), c.file_here) << run.err;
    EXPECT_EQ(cli_testing::lines_of(run.err).size(), 1u) << run.err;
    EXPECT_EQ(dir.entries(), before);
  }
}

// Whether the process has a libasound mapped.
bool maps_alsa(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty());
  return contains(text, "libasound");
}

// A device file is a port without ALSA: whether its library is there to
// use or not, it is not loaded.
TEST(Receive, FromADeviceFileLeavesAlsaAlone) {
  for (const bool alsa_usable : {true, false}) {
    std::optional<UnusableAlsa> no_alsa;
    if (!alsa_usable) no_alsa.emplace();
    TempDir dir;
    PortPair port;
    Running program(dir, {"receive", "--port", port.name(), "new.syx"});
    ASSERT_TRUE(program.wait_for(kWaiting));
    EXPECT_FALSE(maps_alsa(program.pid())) << alsa_usable;
    const Image dump = the_dump();
    port.play(dump);
    const CommandRun run = program.finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.read("new.syx"), dump);
  }
}

// ------------------------------------------------------------ the edges

// The port's modes as the system had set them up, every flag of them.
void expect_same_modes(const termios& before, const termios& after) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// Waits until the file at path exists and holds something.
bool appears(const std::string& path, std::chrono::seconds limit = 10s) {
  const Clock::time_point deadline = Clock::now() + limit;
  struct stat info;
  while (stat(path.c_str(), &info) != 0 || info.st_size == 0) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Everything that arrives at the instrument's end of the port while it
// lives, read by a thread of its own so that the port never fills.
class Wire {
 public:
  explicit Wire(const PortPair& port)
      : reader_([this, fd = port.near_end()] {
          std::uint8_t chunk[4096];
          for (;;) {
            // Once told to stop, what is still in the port is read to its end.
            const bool ending = done_;
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, ending ? 0 : 20) <= 0) {
              if (ending) break;
              continue;
            }
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n <= 0) break;
            bytes_.insert(bytes_.end(), chunk, chunk + n);
          }
        }) {}
  ~Wire() { stop(); }
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;

  // What arrived; called once the program that wrote it has ended, so that
  // all it wrote is in the port.
  const Image& stop() {
    if (reader_.joinable()) {
      done_ = true;
      reader_.join();
    }
    return bytes_;
  }

 private:
  std::atomic<bool> done_{false};
  Image bytes_;
  std::thread reader_;
};

enum class Moment { Start, Middle, End, Write };

struct SignalCase {
  std::string command;  // send or receive
  int signal;
  Moment moment;
};

const char* moment_name(Moment moment) {
  switch (moment) {
    case Moment::Start:
      return "start";
    case Moment::Middle:
      return "middle";
    case Moment::End:
      return "end";
    case Moment::Write:
      return "write";
  }
  return "";
}

std::vector<SignalCase> signal_cases() {
  std::vector<SignalCase> cases;
  for (const char* command : {"send", "receive"})
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
      for (const Moment moment : {Moment::Start, Moment::Middle, Moment::End, Moment::Write})
        if (moment != Moment::Write || std::string(command) == "receive")
          cases.push_back({command, signal, moment});
  return cases;
}

void PrintTo(const SignalCase& c, std::ostream* os) {
  *os << c.command << " " << sigabbrev_np(c.signal) << " " << moment_name(c.moment);
}

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

// Each ending signal at each moment of a transfer: the port gets its modes
// back, a message begun on the wire is ended with 0xF7, nothing partial or
// temporary is left in the directory, the line says what was done, and the
// command ends as signalled. The seam pauses the command at the moment
// until the stop comes; receive writes through the named temporary file,
// the one that could be left behind.
TEST_P(EndingSignal, GivesThePortBackAndLeavesNothingHalfDone) {
  const SignalCase& c = GetParam();
  const bool send = c.command == "send";
  TempDir dir;
  TempDir pause_dir;
  const Image dump = the_dump();
  if (send) dir.write("bank.syx", dump);
  PortPair port(false);  // as the system sets up a serial port
  const termios before = port.settings();
  const std::string pause = (pause_dir.path() / "at").string();
  const Seams seams{{{"TIMBRALE_TEST_PAUSE", pause},
                     {"TIMBRALE_TEST_PAUSE_AT", moment_name(c.moment)},
                     {"TIMBRALE_TEST_NAMED_TEMPORARY", "1"}}};
  const std::vector<std::string> args =
      send ? std::vector<std::string>{"send", "--port", port.name(), "bank.syx"}
           : std::vector<std::string>{"receive", "--port", port.name(), "new.syx"};
  Running program(dir, args, seams);
  std::optional<Wire> wire;
  if (send) wire.emplace(port);
  if (!send) {
    ASSERT_TRUE(program.wait_for(kWaiting));
    if (c.moment == Moment::Middle) port.play(Image(dump.begin(), dump.begin() + 9000));
    if (c.moment == Moment::End || c.moment == Moment::Write) port.play(dump);
  }
  ASSERT_TRUE(appears(pause)) << moment_name(c.moment);
  program.signal(c.signal);
  const CommandRun run = program.finish();

  EXPECT_EQ(program.ended_by(), c.signal) << run.err;
  expect_same_modes(before, port.settings());
  if (send) {
    const Image& arrived = wire->stop();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bank.syx"});
    switch (c.moment) {
      case Moment::Start:
        EXPECT_TRUE(arrived.empty()) << arrived.size();
        EXPECT_TRUE(run.err.ends_with(": stopped before anything was sent\n")) << run.err;
        break;
      case Moment::Middle:
        ASSERT_GE(arrived.size(), dump.size() / 2);
        ASSERT_LT(arrived.size(), dump.size());
        EXPECT_TRUE(std::equal(arrived.begin(), arrived.end() - 1, dump.begin()));
        EXPECT_EQ(arrived.back(), 0xF7);
        EXPECT_TRUE(unbroken(run.err).ends_with(": stopped after " + std::to_string(arrived.size() - 1) +
                                                " of 14179 bytes; the message was ended there with 0xF7 "))
            << run.err;
        break;
      default:
        EXPECT_EQ(arrived, dump);
        EXPECT_TRUE(run.out.starts_with("sent bank.syx: 14179 bytes to ")) << run.out;
        EXPECT_TRUE(run.err.ends_with(": stopped after the whole dump was sent\n")) << run.err;
        break;
    }
    return;
  }
  if (c.moment == Moment::Write) {
    // The signal waited for the file: it is whole, and said so.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"new.syx"});
    EXPECT_EQ(dir.read("new.syx"), dump);
    EXPECT_EQ(run.out, "received new.syx: 14179 bytes from " + port.name() + "\n");
    EXPECT_TRUE(run.err.ends_with("timbrale: new.syx: stopped after the dump was written\n")) << run.err;
  } else {
    EXPECT_TRUE(dir.entries().empty()) << dir.entries().front();
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.ends_with("timbrale: new.syx: stopped: nothing written\n")) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Transfers, EndingSignal, ::testing::ValuesIn(signal_cases()),
                         [](const ::testing::TestParamInfo<SignalCase>& param_info) {
                           return param_info.param.command + "_" + sigabbrev_np(param_info.param.signal) +
                                  "_" + moment_name(param_info.param.moment);
                         });

// Bytes for the port, written by a thread of its own until it is told to
// stop, never blocking on a port that is no longer read.
class Feeder {
 public:
  using Feed = std::function<void(Feeder&)>;
  Feeder(const PortPair& port, Feed feed)
      : fd_(port.near_end()), flags_(fcntl(fd_, F_GETFL)), thread_([this, feed] {
          fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);  // a full port never holds a write
          feed(*this);
        }) {}
  ~Feeder() {
    done_ = true;
    thread_.join();
    fcntl(fd_, F_SETFL, flags_);
  }
  Feeder(const Feeder&) = delete;
  Feeder& operator=(const Feeder&) = delete;

  bool done() const { return done_; }
  // As much of bytes as the port takes before it is told to stop.
  void write_all(const Image& bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && !done_) {
      pollfd ready{fd_, POLLOUT, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      const ssize_t n = write(fd_, bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 4096));
      if (n > 0) at += static_cast<std::size_t>(n);
    }
  }
  // Rests for the time given, or less when told to stop.
  void rest(std::chrono::milliseconds time) {
    const Clock::time_point until = Clock::now() + time;
    while (!done_ && Clock::now() < until) std::this_thread::sleep_for(5ms);
  }

 private:
  int fd_;
  int flags_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

struct FeedCase {
  const char* label;
  Feeder::Feed feed;
  int status;
  bool written;          // new.syx holds the dump
  std::string err_part;  // a line standard error holds
  std::size_t most_lines;  // of 80 columns at most
};

void PrintTo(const FeedCase& c, std::ostream* os) {
  *os << c.label;
}

class Fed : public ::testing::TestWithParam<FeedCase> {};

// What receive is fed, with the limits inside a message made small (300 ms
// of silence, 1.5 seconds in all) and one second for the dump to begin:
// whatever comes, the wait ends within its limits, the errors are few, and
// a good dump is taken wherever it comes.
TEST_P(Fed, EndsWithinItsLimitsAndTakesAGoodDump) {
  const FeedCase& c = GetParam();
  TempDir dir;
  PortPair port;
  Running program(dir, {"receive", "--port", port.name(), "--timeout", "1", "new.syx"},
                  Seams{{{"TIMBRALE_TEST_SMALL_LIMITS", "1"}}});
  ASSERT_TRUE(program.wait_for(kWaiting));
  CommandRun run;
  {
    const Feeder feeder(port, c.feed);
    run = program.finish();
  }
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_LT(program.took(), 6.0) << run.err;
  EXPECT_TRUE(contains(unbroken(run.err), c.err_part)) << run.err;
  EXPECT_LE(static_cast<std::size_t>(std::count(run.err.begin(), run.err.end(), '\n')), c.most_lines)
      << run.err;
  if (c.written) {
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"new.syx"});
    EXPECT_EQ(dir.read("new.syx"), the_dump());
  } else {
    EXPECT_TRUE(dir.entries().empty());
  }
}

// The same block again and again until the feeder is told to stop.
Feeder::Feed flood(Image block) {
  return [block](Feeder& feeder) {
    while (!feeder.done()) feeder.write_all(block);
  };
}

Image random_bytes(std::size_t count) {
  std::mt19937 random(19);
  Image bytes(count);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

Image joined(Image first, const Image& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

const std::string kNoDump = "no dump began within 1 second; nothing written";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bytes, Fed, ::testing::Values(
    FeedCase{"Zeros", flood(Image(4096, 0x00)), 1, false, kNoDump, 4},
    FeedCase{"RandomBytes", flood(random_bytes(4096)), 1, false, kNoDump, 10},
    FeedCase{"StartBytes", flood(Image(4096, 0xF0)), 1, false, kNoDump, 10},
    // Too short to be the dump: they do not prolong the wait.
    FeedCase{"ShortBadMessages", [](Feeder& feeder) {
               while (!feeder.done()) {
                 feeder.write_all({0xF0, 0x42, 0x30, 0x19, 0xF7});
                 feeder.rest(100ms);
               }
             }, 1, false, kNoDump, 10},
    FeedCase{"ATrickle", [](Feeder& feeder) {
               feeder.write_all({0xF0, 0x42});
               while (!feeder.done()) {
                 feeder.rest(200ms);
                 feeder.write_all({0x11});
               }
             }, 1, false, "it took longer than 1 second", 6},
    FeedCase{"ABadMessageThenAGoodDumpInOneWrite", [](Feeder& feeder) {
               feeder.write_all(joined({0xF0, 0x42, 0x30, 0xF7}, the_dump()));
             }, 0, true, "Not a Valid M1 SYSEX file -- Wrong File Length!!!", 4},
    FeedCase{"AStatusByteInsideThenAGoodDump", [](Feeder& feeder) {
               feeder.write_all(joined(with_byte(the_dump(), 9000, 0x90), the_dump()));
             }, 0, true, "the dump broke off after 9000 of 14179 bytes: a MIDI status byte (0x90) came before its end", 6},
    FeedCase{"ANewStartInsideThenTheDump", [](Feeder& feeder) {
               feeder.write_all(joined({0xF0, 0x42, 0x30}, the_dump()));
             }, 0, true, "the dump broke off after 3 of 14179 bytes: a MIDI status byte (0xF0) came", 4},
    // Long enough to be the dump started again: the wait for it begins anew.
    FeedCase{"ALongBadMessageRestartsTheWait", [](Feeder& feeder) {
               feeder.rest(600ms);
               feeder.write_all(without(the_dump(), 700));
               feeder.rest(800ms);
               feeder.write_all(the_dump());
             }, 0, true, kTryAgain, 5}),
    dump_testing::label_name<FeedCase>);
// clang-format on

// A port that never runs dry (a FIFO kept full of zeros): the wait still
// ends on time, and the flood costs little processor time (it is read in
// large blocks, with a rest after each full one).
TEST(Receive, FromAnEndlessPortEndsOnTime) {
  TempDir dir;
  const std::string fifo = (dir.path() / "port").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Open for both ways, so that the FIFO has a writer before the program
  // opens it, and never blocks.
  const int flood = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(flood, 0);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    const std::vector<std::uint8_t> zeros(65536, 0x00);
    while (!done) {
      pollfd ready{flood, POLLOUT, 0};
      if (poll(&ready, 1, 20) > 0 && write(flood, zeros.data(), zeros.size()) < 0 && errno != EAGAIN) break;
    }
  });
  Running program(dir, {"receive", "--port", "./port", "--timeout", "1", "new.syx"});
  const CommandRun run = program.finish();
  done = true;
  writer.join();
  close(flood);
  std::filesystem::remove(fifo);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(run.err.ends_with("timbrale: ./port: " + kNoDump + "\n")) << run.err;
  EXPECT_LT(program.took(), 3.0);
  EXPECT_LT(program.cpu(), 0.5 * program.took()) << program.cpu() << " of " << program.took();
  EXPECT_TRUE(dir.entries().empty());
}

// What is wrong is said before anything moves: the port is not one, the
// file cannot be sent or written, a name is empty.
struct AtOnce {
  const char* label;
  std::vector<std::string> args;
  int status;
  std::string err;  // all of standard error
};

Image zeros_with_end_byte() {
  Image image(kDumpBytes, 0x00);
  image.back() = 0xF7;
  return image;
}

void PrintTo(const AtOnce& c, std::ostream* os) {
  *os << c.label;
}

class RefusedAtOnce : public ::testing::TestWithParam<AtOnce> {};

TEST_P(RefusedAtOnce, WithOneLineAndNothingTouched) {
  const AtOnce& c = GetParam();
  TempDir dir;
  const Image mine = with_byte(the_dump(), 100, 0x33);
  dir.write("bank.syx", the_dump());
  dir.write("mybank.syx", mine);
  dir.write("zeros.syx", zeros_with_end_byte());
  dir.write("endinheader.syx", with_byte(the_dump(), 3, 0xF7));
  dir.write("noteinheader.syx", with_byte(the_dump(), 2, 0x90));
  const CommandRun run = cli_testing::run_command(dir, c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bank.syx", "endinheader.syx", "mybank.syx",
                                                     "noteinheader.syx", "zeros.syx"}));
  EXPECT_EQ(dir.read("mybank.syx"), mine);
}

// The usage fault's last line: the command's own help.
std::string try_help(const std::string& command) {
  return "Try 'timbrale " + command + " --help'.\n";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Transfers, RefusedAtOnce, ::testing::Values(
    AtOnce{"SendToARegularFile", {"send", "--port", "./mybank.syx", "bank.syx"}, 1,
           "timbrale: ./mybank.syx: not a MIDI port: a regular file\n"},
    AtOnce{"ReceiveFromARegularFile", {"receive", "--port", "./mybank.syx", "new.syx"}, 1,
           "timbrale: ./mybank.syx: not a MIDI port: a regular file\n"},
    AtOnce{"SendZerosWithAnEndByte", {"send", "--port", "nodir/midi", "zeros.syx"}, 1,
           "timbrale: zeros.syx: not a system-exclusive message: it begins with 0x00, not 0xF0\n"},
    AtOnce{"SendAnEndByteInTheHeader", {"send", "--port", "nodir/midi", "endinheader.syx"}, 1,
           "timbrale: endinheader.syx: header byte 3 is 0xF7, a MIDI status byte: it would "
           "end the message on the wire\n"},
    AtOnce{"SendAStatusByteInTheHeader", {"send", "--port", "nodir/midi", "noteinheader.syx"}, 1,
           "timbrale: noteinheader.syx: header byte 2 is 0x90, a MIDI status byte: it would "
           "break the message on the wire\n"},
    AtOnce{"SendAnEmptyName", {"send", "--port", "nodir/midi", ""}, 2,
           "timbrale: send: the FILE name is empty\n" + try_help("send")},
    AtOnce{"ReceiveAnEmptyName", {"receive", "--port", "nodir/midi", ""}, 2,
           "timbrale: receive: the FILE name is empty\n" + try_help("receive")},
    AtOnce{"ReceiveAnEmptyPort", {"receive", "--port", "", "new.syx"}, 2,
           "timbrale: receive: the --port name is empty\n" + try_help("receive")},
    AtOnce{"ReceiveIntoNoDirectory", {"receive", "--port", "nodir/midi", "nodir/new.syx"}, 1,
           "timbrale: nodir/new.syx: Could Not Open Output File!!! (No such file or directory)\n"}),
    dump_testing::label_name<AtOnce>);
// clang-format on

// A directory it may not write to is found out before the wait, not after
// the dump came.
TEST(Receive, IntoADirectoryItCannotWriteSaysSoAtOnce) {
  TempDir dir;
  PortPair port;
  std::filesystem::create_directory(dir.path() / "locked");
  ASSERT_EQ(chmod((dir.path() / "locked").c_str(), 0555), 0);
  const std::string port_name = port.name();
  ASSERT_EQ(chmod(port_name.c_str(), 0666), 0);
  cli_testing::check_commands_unprivileged(dir, [&] {
    const CommandRun run = cli_testing::run_command(dir, {"receive", "--port", port_name, "locked/new.syx"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "timbrale: locked/new.syx: Could Not Open Output File!!! (Permission denied)\n");
  });
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "locked"));
}

// A FIFO as a port before anything goes over it: one that nothing reads
// is said as such; one whose reader takes nothing (its pipe full) stalls
// before the first byte, and the line says that nothing was sent.
TEST(Send, ToAFifoThatTakesNothingSaysNothingWasSent) {
  struct Case {
    const char* what;
    bool reader;
    std::string err;
  };
  const Case cases[] = {
      {"no reader", false, "timbrale: ./port: cannot open the MIDI port: it is a FIFO that nothing reads\n"},
      {"a full pipe", true, "timbrale: ./port: the MIDI port took nothing for 3 seconds; nothing was sent\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("bank.syx", the_dump());
    const std::string fifo = (dir.path() / "port").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader's end, and a writer that fills the pipe before the send.
    const int reader = c.reader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    const int filler = c.reader ? open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (c.reader) {
      ASSERT_GE(reader, 0);
      ASSERT_GE(filler, 0);
      const std::vector<std::uint8_t> zeros(4096, 0x00);
      while (write(filler, zeros.data(), zeros.size()) > 0) {
      }
    }
    const CommandRun run = cli_testing::run_command(dir, {"send", "--port", "./port", "bank.syx"});
    if (c.reader) {
      close(filler);
      close(reader);
    }
    EXPECT_EQ(run.status, 1) << c.what;
    const std::string last = run.err.substr(run.err.rfind("timbrale: "));
    EXPECT_EQ(unbroken(last), unbroken(c.err)) << c.what << ": " << run.err;
  }
}

// A FIFO whose reader goes away: a line saying so, status 1, not SIGPIPE.
TEST(Send, ToAFifoWhoseReaderGoesAway) {
  TempDir dir;
  dir.write("bank.syx", the_dump());
  const std::string fifo = (dir.path() / "port").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Running program(dir, {"send", "--port", "./port", "bank.syx"});
  ASSERT_TRUE(program.wait_for("Ctrl+C stops."));
  std::size_t taken = 0;
  std::uint8_t chunk[512];
  while (taken < 1000) {
    pollfd ready{reader, POLLIN, 0};
    ASSERT_GT(poll(&ready, 1, 5000), 0);
    const ssize_t n = read(reader, chunk, sizeof chunk);
    ASSERT_GT(n, 0);
    taken += static_cast<std::size_t>(n);
  }
  close(reader);
  const CommandRun run = program.finish();
  EXPECT_EQ(program.ended_by(), 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "timbrale: ./port: the MIDI port was closed at its other end after "))
      << run.err;
  EXPECT_EQ(run.out, "");
}

// A port that stalls inside the message gets one more try at the 0xF7
// that ends it before the port is closed: taken when the port drains
// meanwhile, and said either way. The bytes the line counts are the ones
// that arrived.
TEST(Send, AStalledPortGetsTheEndByteWhenItDrainsLater) {
  struct Case {
    const char* seam;  // the test build's wait for the late end byte
    bool drain;        // the instrument takes its bytes again meanwhile
    const char* said;
  };
  const Case cases[] = {
      {"TIMBRALE_TEST_LONG_LATE_END", true, "; the message was ended with 0xF7 once the port took bytes again"},
      {"TIMBRALE_TEST_SMALL_LIMITS", false, "; the message could not be ended with 0xF7, not even in 300 ms more"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("bank.syx", the_dump());
    PortPair port;
    Running program(dir, {"send", "--port", port.name(), "bank.syx"}, Seams{{{c.seam, "1"}}});
    // Some of the dump arrives, then the port's output is suspended (as an
    // XOFF from the instrument would) and the send stalls within it.
    Image arrived = port.take(1000, 10s);
    ASSERT_GE(arrived.size(), 1000u) << c.seam;
    ASSERT_EQ(tcflow(port.far_end(), TCOOFF), 0);
    ASSERT_TRUE(program.wait_for("for it to take the 0xF7 that ends the message begun")) << c.seam;
    if (c.drain) {
      ASSERT_EQ(tcflow(port.far_end(), TCOON), 0);
      // Everything up to the end byte: the dump's data holds no other 0xF7.
      while (arrived.empty() || arrived.back() != 0xF7) {
        const Image more = port.take(1, 10s);
        ASSERT_FALSE(more.empty()) << "no end byte came";
        arrived.insert(arrived.end(), more.begin(), more.end());
      }
    }
    const CommandRun run = program.finish();
    if (!c.drain) {
      ASSERT_EQ(tcflow(port.far_end(), TCOON), 0);  // what the port held, and nothing more
      const Image rest = port.take_all(500ms);
      arrived.insert(arrived.end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(run.status, 1) << c.seam;
    const std::string said = unbroken(run.err);
    EXPECT_TRUE(contains(said, c.said)) << c.seam << ": " << run.err;
    const std::string after = "stopped after ";
    const std::size_t at = said.find(after);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::size_t sent = std::stoul(said.substr(at + after.size()));
    ASSERT_GT(sent, 0u);
    ASSERT_LT(sent, kDumpBytes);
    const Image dump = the_dump();
    Image expected(dump.begin(), dump.begin() + static_cast<long>(sent));
    if (c.drain) expected.push_back(0xF7);
    EXPECT_EQ(arrived, expected) << c.seam;
  }
}

// Standard output keeps SIGPIPE's default: a reader that has gone ends the
// command quietly, as it ends any shell tool.
TEST(Output, AClosedPipeEndsTheCommandQuietly) {
  TempDir dir;
  dir.write("bank.syx", the_dump());
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  close(out[0]);
  std::string program = cli_testing::program_path();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 0) < 0 || dup2(out[1], 1) < 0 || dup2(null, 2) < 0 ||
        chdir(dir.path().c_str()) != 0)
      _exit(126);
    execl(program.c_str(), program.c_str(), "list", "bank.syx", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

// A command that holds a port and finds its standard output closed says so
// and ends with status 1, the port's modes given back and the dump whole:
// no SIGPIPE while the port is open.
TEST(Output, AClosedPipeGivesThePortBack) {
  struct Case {
    const char* command;
    const char* file;
    const char* err;
  };
  const Case cases[] = {
      {"send", "bank.syx", "timbrale: standard output: cannot be written (Broken pipe)"},
      {"receive", "new.syx", "timbrale: standard output: cannot be written (Broken pipe)"},
      {"receive", "-", "timbrale: standard output: cannot write the dump: Broken pipe"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("bank.syx", the_dump());
    PortPair port(false);  // as the system sets up a serial port
    const termios before = port.settings();
    const std::string command = c.command;
    std::vector<std::string> args = {command, "--port", port.name(), c.file};
    if (command == "receive") args.insert(args.begin() + 1, {"--timeout", "20"});
    Running program(dir, args, Running::ClosedOutput{});
    Image arrived;
    if (command == "send") {
      arrived = port.take(kDumpBytes, 5s);
    } else {
      ASSERT_TRUE(program.wait_for(kWaiting)) << c.file;
      port.play(the_dump());
    }
    const CommandRun run = program.finish();
    EXPECT_EQ(program.ended_by(), 0) << command << " " << c.file;
    EXPECT_EQ(run.status, 1) << command << " " << c.file << "\n" << run.err;
    EXPECT_TRUE(contains(run.err, c.err)) << command << " " << c.file << ": " << run.err;
    expect_same_modes(before, port.settings());
    if (command == "send") {
      EXPECT_EQ(arrived, the_dump());
    }
    if (std::string(c.file) == "new.syx") {
      EXPECT_EQ(dir.read("new.syx"), the_dump());
    }
  }
}

// On a narrow terminal the lines stay within its width, broken between words.
TEST(Send, KeepsItsLinesWithinANarrowTerminal) {
  TempDir dir;
  dir.write("bank.syx", the_dump());
  PortPair port;
  PortPair terminal;
  const winsize narrow{10, 50, 0, 0};
  ASSERT_EQ(ioctl(terminal.far_end(), TIOCSWINSZ, &narrow), 0);
  std::string shown;
  Running program(dir, {"send", "--port", port.name(), "bank.syx"}, terminal.far_end());
  std::thread screen([&] {
    const Image bytes = terminal.take(1 << 20, 2s);
    shown.assign(bytes.begin(), bytes.end());
  });
  const Image arrived = port.take(kDumpBytes, 5s);
  const CommandRun run = program.finish();
  screen.join();
  EXPECT_EQ(run.status, 0) << shown;
  std::size_t column = 0;
  for (const char byte : shown) {
    if (byte == '\r' || byte == '\n') {
      column = 0;
      continue;
    }
    ++column;
    ASSERT_LT(column, 50u) << shown;
  }
  const std::string announce =
      "Sending bank.syx to " + port.name() +
      ", 14179 bytes in about 5 seconds: the instrument must be ready to take a MIDI data "
      "dump of all programs. Ctrl+C stops.";
  std::string words = shown.substr(0, shown.find('\r'));
  std::replace(words.begin(), words.end(), '\n', ' ');
  EXPECT_EQ(words, announce + " ") << shown;
  EXPECT_TRUE(contains(shown, "\r14179 of 14179 bytes [")) << shown;
}

}  // namespace
