// Which device files are ports, through receive, send and evolve as
// processes; and the stand-in for the instrument: the port it gives, what
// it shows of what arrives there, the dump it sends when asked, and
// receive's request that asks for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/cli/port_pair.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/dumpformat.h"

namespace {

using namespace std::chrono_literals;
using cli_testing::PortPair;
using cli_testing::unbroken;
using dump_testing::Image;
using testing_support::TempDir;
using Clock = std::chrono::steady_clock;

// The program running in the background in dir, its standard input, output
// and error pipes held by the test.
class Spawned {
 public:
  Spawned(const TempDir& dir, const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    int err[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    const cli_testing::CommandLine command(cli_testing::program_path(), args);
    pid_ = fork();
    if (pid_ == 0) {
      if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) _exit(126);
      cli_testing::exec_in(dir, command);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  ~Spawned() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {in_, out_, err_})
      if (fd >= 0) close(fd);
  }
  Spawned(const Spawned&) = delete;
  Spawned& operator=(const Spawned&) = delete;

  // Reads both streams until standard output (or error) holds text,
  // wherever its lines were broken; false if it does not within the limit.
  bool wait_out(const std::string& text, std::chrono::seconds limit = 15s) { return wait_for(out_text_, text, limit); }
  bool wait_err(const std::string& text, std::chrono::seconds limit = 15s) { return wait_for(err_text_, text, limit); }
  const std::string& out() const { return out_text_; }

  void type(const std::string& text) const { ASSERT_EQ(write(in_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  void signal(int number) const { kill(pid_, number); }

  struct Ended {
    int status = -1;  // -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
  };
  // Waits for the end; its status and everything it wrote.
  Ended finish() {
    close(in_);
    in_ = -1;
    while (read_some(1000ms)) {
    }
    Ended ended{-1, 0, out_text_, err_text_};
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) {
      if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
    }
    ended_ = true;
    return ended;
  }

 private:
  bool wait_for(const std::string& stream, const std::string& text, std::chrono::seconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (unbroken(stream).find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 || !read_some(left)) return false;
    }
    return true;
  }

  // Reads what either stream has within the time given; false when both
  // are at their end, or nothing came.
  bool read_some(std::chrono::milliseconds limit) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(limit.count())) <= 0) return false;
    bool got = false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0) continue;
      char chunk[4096];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n <= 0) continue;
      (i == 0 ? out_text_ : err_text_).append(chunk, static_cast<std::size_t>(n));
      got = true;
    }
    return got;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool ended_ = false;
  std::string out_text_;
  std::string err_text_;
};

// The stand-in running in dir, and the port it says it stands on.
struct StandIn {
  Spawned process;
  std::string port;

  StandIn(const TempDir& dir, const std::vector<std::string>& options) : process(dir, with_command(options)) {
    const std::string said = "stand-in for the instrument on ";
    EXPECT_TRUE(process.wait_out(said)) << process.out();
    EXPECT_TRUE(process.wait_out(". Ctrl+C ends it.")) << process.out();
    const std::string& out = process.out();
    const std::size_t at = out.find(said) + said.size();
    port = out.substr(at, out.find(':', at) - at);
  }

  static std::vector<std::string> with_command(std::vector<std::string> options) {
    options.insert(options.begin(), "stand-in");
    return options;
  }
};

// A pseudo-terminal held as its controlling terminal by a child in a
// session of its own, as a shell holds the terminal it runs in.
class HeldTerminal {
 public:
  HeldTerminal() {
    int ready[2];
    EXPECT_EQ(pipe2(ready, O_CLOEXEC), 0);
    const std::string path = pair_.name();
    child_ = fork();
    if (child_ == 0) {
      setsid();
      const int fd = open(path.c_str(), O_RDWR);
      if (fd < 0 || ioctl(fd, TIOCSCTTY, 0) != 0) _exit(126);
      if (write(ready[1], "x", 1) != 1) _exit(126);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
  }
  ~HeldTerminal() {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;

  const PortPair& pair() const { return pair_; }
  pid_t holder() const { return child_; }

 private:
  PortPair pair_;
  pid_t child_ = -1;
};

// ------------------------------------------------------------ what is a port

enum class Path { Fifo, StandInTerminal, DevNull, HeldTerminal, RegularFile };

struct PathCase {
  const char* label;
  Path path;
  // Accepted: the reason is empty. Refused: what follows "not a MIDI port: "
  // ("%d" is the holder's pid).
  std::string reason;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << c.label;
}

// The commands that talk to a port, with PORT for the path: the line each
// says once it has the port, and a run that goes on, to be stopped there.
struct PortCommand {
  const char* name;
  std::vector<std::string> args;
  const char* started;
};

const PortCommand kPortCommands[] = {
    {"send", {"send", "--port", "PORT", "bank.syx"}, "Sending bank.syx to PORT"},
    {"receive", {"receive", "--port", "PORT", "new.syx"}, "Waiting up to 60 seconds for the dump on PORT"},
    {"evolve", {"evolve", "--model", "3", "--port", "PORT", "bank.syx", "out.syx"}, "Sending generation 1 to PORT"},
};

std::string with_port(std::string text, const std::string& port) {
  for (std::size_t at; (at = text.find("PORT")) != std::string::npos;) text.replace(at, 4, port);
  return text;
}

class Ports : public ::testing::TestWithParam<PathCase> {};

// Each command refuses what is no port before a byte goes out, with the
// reason, and takes each port.
TEST_P(Ports, AreTakenAndTheRestRefusedWithTheReason) {
  const PathCase& c = GetParam();
  TempDir dir;
  const Image bank = cli_testing::named_image();
  dir.write("bank.syx", bank);
  std::optional<StandIn> stand_in;
  std::optional<HeldTerminal> held;
  int fifo = -1;
  std::string port;
  std::string reason = c.reason;
  switch (c.path) {
    case Path::Fifo:
      ASSERT_EQ(mkfifo((dir.path() / "port").c_str(), 0600), 0);
      // Both ways, so that it has a reader and a writer whenever a command opens it.
      fifo = open((dir.path() / "port").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      port = "./port";
      break;
    case Path::StandInTerminal:
      stand_in.emplace(dir, std::vector<std::string>{});
      port = stand_in->port;
      break;
    case Path::DevNull:
      port = "/dev/null";
      break;
    case Path::HeldTerminal:
      held.emplace();
      port = held->pair().name();
      reason.replace(reason.find("%d"), 2, std::to_string(held->holder()));
      break;
    case Path::RegularFile:
      port = "./bank.syx";
      break;
  }
  for (const PortCommand& command : kPortCommands) {
    std::vector<std::string> args;
    for (const std::string& arg : command.args) args.push_back(with_port(arg, port));
    Spawned run(dir, args);
    if (reason.empty()) {
      EXPECT_TRUE(run.wait_err(with_port(command.started, port))) << command.name;
      run.signal(SIGTERM);
      EXPECT_EQ(run.finish().signal, SIGTERM) << command.name;
      continue;
    }
    const Spawned::Ended ended = run.finish();
    EXPECT_EQ(ended.status, 1) << command.name;
    EXPECT_EQ(unbroken(ended.err), "timbrale: " + port + ": not a MIDI port: " + reason + " ") << command.name;
    EXPECT_EQ(ended.out, "") << command.name;
    if (held) {
      EXPECT_TRUE(held->pair().take_all(100ms).empty()) << command.name;
    }
  }
  EXPECT_EQ(dir.read("bank.syx"), bank);
  EXPECT_FALSE(dir.exists("new.syx"));
  EXPECT_FALSE(dir.exists("out.syx"));
  if (fifo >= 0) close(fifo);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, Ports, ::testing::Values(
    PathCase{"AFifo", Path::Fifo, ""},
    PathCase{"TheStandInsTerminal", Path::StandInTerminal, ""},
    PathCase{"DevNull", Path::DevNull, "no MIDI, serial or pseudo-terminal device"},
    PathCase{"ATerminalHeldByASession", Path::HeldTerminal, "the terminal of test_cli (pid %d)"},
    PathCase{"ARegularFile", Path::RegularFile, "a regular file"}),
    dump_testing::label_name<PathCase>);
// clang-format on

// ------------------------------------------------------------ the stand-in

// The lines the stand-in printed after its first two, which say where it
// is and what it holds.
std::vector<std::string> shown_after_start(const std::string& out) {
  std::vector<std::string> lines = cli_testing::lines_of(out);
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, lines.size())));
  return lines;
}

// The bytes written to the port at once, as a program that opens it writes them.
void write_to(const std::string& port, const Image& bytes) {
  const int fd = open(port.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

Image joined(std::initializer_list<Image> parts) {
  Image all;
  for (const Image& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What a play of evolve sends, a chord (notes of one kind together, in one
// line), a stray message cut short, a message too short for a dump, the
// dump it holds with programs changed: each said as it comes, the program
// played by the name it holds.
TEST(StandIn, ShowsWhatArrives) {
  TempDir dir;
  const Image bank = cli_testing::named_image();
  dir.write("bank.syx", bank);
  StandIn stand_in(dir, {"--bank", "bank.syx"});
  Bank changed{};
  cli_testing::fill_named_bank(changed);
  changed[20][5] = 'X';
  changed[21][5] = 'Y';
  for (int p = 40; p <= 45; ++p) changed[p][100] ^= 1;
  Image other_dump = dump_testing::image_of(changed);
  Image short_dump(8000, 0x01);
  short_dump.front() = 0xF0;
  short_dump.back() = 0xF7;
  write_to(stand_in.port, joined({{0xB0, 123, 0, 0x80, 60, 64, 0xC0, 86, 0x90, 60, 100, 48, 90, 0xFE, 60, 0},
                                   {0x91, 48, 100, 55, 100, 0x81, 48, 64, 55, 64, 0x91, 60, 0},
                                   {0xF0, 0x7D, 0x01, 0x90, 55, 0, 0xB1, 7, 100, 0xE0, 0, 64},
                                   short_dump, other_dump, {0xC0, 20}}));
  ASSERT_TRUE(stand_in.process.wait_out("program change 20"));
  stand_in.process.signal(SIGTERM);
  const Spawned::Ended ended = stand_in.process.finish();
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_EQ(ended.err, "");
  EXPECT_EQ(shown_after_start(ended.out),
            (std::vector<std::string>{
                "all notes off on channel 1",
                "note off 60 on channel 1",
                "program change 86 (Prog 86) on channel 1",
                "note on 60 at velocity 100 on channel 1",
                "note on 48 at velocity 90 on channel 1",
                "note off 60 on channel 1",
                "notes on 48, 55 at velocity 100 on channel 2",
                "notes off 48, 55, 60 on channel 2",
                "a system-exclusive message broke off after 3 bytes: a MIDI status byte (0x90) came before its end",
                "note off 55 on channel 1",
                "controller 7 set to 100 on channel 2",
                "a channel message: E0 00 40",
                "a message of 8000 bytes that is no dump: Not a Valid M1 SYSEX file -- Wrong File Length!!!",
                "a dump, checked whole: 14179 bytes, header F0 7D 30 01 4C 00; programs changed: 20, 21, 40 to 45",
                "program change 20 (Prog X0) on channel 1",
            }));
}

// receive --request sends the request to the port first; the stand-in
// answers it with the bank it holds, which receive writes.
TEST(StandIn, AnswersTheRequestOfReceiveWithTheBankItHolds) {
  TempDir dir;
  const Image bank = cli_testing::named_image();
  dir.write("bank.syx", bank);
  StandIn stand_in(dir, {"--bank", "bank.syx"});
  const cli_testing::CommandRun run =
      cli_testing::run_command(dir, {"receive", "--port", stand_in.port, "--request", "F07d 00 1 F7", "new.syx"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(unbroken(run.err), "Sent the dump request to " + stand_in.port +
                                   "; waiting up to 60 seconds for the dump. Ctrl+C stops. ");
  EXPECT_EQ(run.out, "received new.syx: 14179 bytes from " + stand_in.port + "\n");
  EXPECT_EQ(dir.read("new.syx"), bank);
  ASSERT_TRUE(stand_in.process.wait_out("sent its programs"));  // once the paced send has ended
  stand_in.process.signal(SIGTERM);
  EXPECT_EQ(shown_after_start(stand_in.process.finish().out),
            (std::vector<std::string>{"a dump request: F0 7D 00 01 F7",
                                      "sending its programs, those of bank.syx: 14179 bytes in about 5 seconds",
                                      "sent its programs: 14179 bytes"}));
}

// A stand-in that holds nothing takes a dump sent to it, with send's
// notice that no instrument takes it (the demo bank's maker), and sends it
// on a line typed on its standard input, as on Enter.
TEST(StandIn, TakesADumpAndSendsItOnALine) {
  TempDir dir;
  const Image bank = cli_testing::named_image();
  ASSERT_EQ(bank[kMakerByte], kNonCommercialMaker);
  dir.write("bank.syx", bank);
  StandIn stand_in(dir, {});
  stand_in.process.type("\n");
  ASSERT_TRUE(stand_in.process.wait_out("nothing to send"));
  const cli_testing::CommandRun sent = cli_testing::run_command(dir, {"send", "--port", stand_in.port, "bank.syx"});
  EXPECT_EQ(sent.status, 0) << sent.err;
  EXPECT_TRUE(unbroken(sent.err).starts_with(
      "timbrale: bank.syx: header byte 1 is 0x7D, the maker's ID kept for non-commercial use (the demo bank's): "
      "an instrument ignores this dump; it is sent all the same Sending bank.syx to "))
      << sent.err;
  ASSERT_TRUE(stand_in.process.wait_out("a dump, checked whole"));
  const int port = open(stand_in.port.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(port, 0);
  stand_in.process.type("\n");
  Image got;
  std::uint8_t chunk[4096];
  while (got.size() < bank.size()) {
    pollfd ready{port, POLLIN, 0};
    if (poll(&ready, 1, 10000) <= 0) break;
    const ssize_t n = read(port, chunk, sizeof chunk);
    if (n <= 0) break;
    got.insert(got.end(), chunk, chunk + n);
  }
  close(port);
  EXPECT_EQ(got, bank);
  ASSERT_TRUE(stand_in.process.wait_out("sent its programs"));
  stand_in.process.signal(SIGINT);
  const Spawned::Ended ended = stand_in.process.finish();
  EXPECT_EQ(ended.signal, SIGINT);
  EXPECT_EQ(shown_after_start(ended.out),
            (std::vector<std::string>{
                "it holds no programs yet: nothing to send (a dump sent to it, or --bank FILE, gives it some)",
                "a dump, checked whole: 14179 bytes, header F0 7D 30 01 4C 00; it holds 0 Prog 00 to 99 Prog 99 now",
                "sending its programs, those of the last dump it took: 14179 bytes in about 5 seconds",
                "sent its programs: 14179 bytes"}));
}

// What is wrong is said before a pseudo-terminal is opened or a port
// touched.
TEST(StandIn, AndTheRequestRefuseWhatIsWrongAtOnce) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // its first words
  };
  const Case cases[] = {
      {{"stand-in", "extra"}, 2, "timbrale: stand-in: extra operand 'extra'"},
      {{"stand-in", "--bank", "none.syx"}, 1, "timbrale: none.syx: "},
      {{"stand-in", "--bank", "zeros.syx"}, 1, "timbrale: zeros.syx: not a system-exclusive message"},
      {{"receive", "--port", "nodir/midi", "--request", "F0 7D", "new.syx"}, 2,
       "timbrale: --request 'F0 7D': not one system-exclusive message, F0 to F7"},
      {{"receive", "--port", "nodir/midi", "--request", "F0 90 F7", "new.syx"}, 2,
       "timbrale: --request 'F0 90 F7': not one system-exclusive message"},
      {{"receive", "--port", "nodir/midi", "--request", "F0 7G F7", "new.syx"}, 2,
       "timbrale: --request 'F0 7G F7': not hex bytes ('G')"},
      {{"receive", "--port", "nodir/midi", "--request", "", "new.syx"}, 2,
       "timbrale: --request '': not one system-exclusive message"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Image zeros(kDumpBytes, 0x00);
    zeros.back() = kSentinel;
    dir.write("zeros.syx", zeros);
    const cli_testing::CommandRun run = cli_testing::run_command(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back();
    EXPECT_TRUE(unbroken(run.err).starts_with(c.err)) << run.err;
    EXPECT_EQ(run.out, "") << c.args.back();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"zeros.syx"}) << c.args.back();
  }
}

}  // namespace
