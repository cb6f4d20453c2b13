// timbrale evolve as a user runs it from a script: its command line, a
// session offline, its log replayed, and one session on a pseudo-terminal
// pair standing for the port, where the test reads what the instrument gets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/command_run.h"
#include "tests/cli/port_pair.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

using cli_testing::CommandRun;
using cli_testing::PortPair;
using dump_testing::Image;
using testing_support::TempDir;

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `timbrale ARGS...` in dir with the script as its standard input.
CommandRun run_script(const TempDir& dir, const std::vector<std::string>& args, const std::string& script) {
  const TempDir captures;
  const std::string in_path = captures.write("script", script).string();
  return cli_testing::run_command(dir, args, "C.UTF-8", nullptr, in_path.c_str());
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  return std::vector<std::string>(std::istream_iterator<std::string>(in),
                                  std::istream_iterator<std::string>());
}

// A dump's programs.
struct Programs {
  Bank bank;
};

Programs bank_of(const Image& image) {
  Programs programs{};
  unpack_bank(image.data(), programs.bank);
  return programs;
}

bool same_program(const Programs& a, int p, const Programs& b, int q) {
  return std::equal(a.bank[p], a.bank[p] + kProgramBytes, b.bank[q]);
}

const std::vector<std::string> kOffline = {"evolve", "--model", "3", "--offline", "in.syx", "out.syx"};

// ------------------------------------------------------------ the command line

struct LineCase {
  const char* what;
  std::vector<std::string> args;
  std::string script;
  int status;
  std::string err;  // what standard error begins with
  bool out_written;
};

TEST(EvolveCommand, RefusesWhatCannotBeASessionAndEndsScriptsAsTheyAsk) {
  const LineCase cases[] = {
      {"no model",
       {"evolve", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: evolve needs --model or --models\n",
       false},
      {"a model and models",
       {"evolve", "--model", "3", "--models", "4-6", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --models and --model exclude each other\n",
       false},
      {"models among the candidates",
       {"evolve", "--models", "3,90", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --models: program 90 lies among the candidates 84 to 99\n",
       false},
      {"models named by a word no name holds",
       {"evolve", "--models", "name:zither", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --models 'name:zither' names no program of IN\n",
       false},
      {"models backward",
       {"evolve", "--models", "6-4", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --models '6-4': ",
       false},
      {"models",
       {"evolve", "--models", "4-6", "--offline", "in.syx", "out.syx"},
       "drop 84\npick\nsave\n",
       0,
       "",
       true},
      {"models that sound alike, heard once",
       {"evolve", "--models", "4-6", "--offline", "alike.syx", "out.syx"},
       "save\n",
       0,
       "--models: 5 sounds as 4: left out\n",
       true},
      {"model among the candidates",
       {"evolve", "--model", "90", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: the model 90 lies among the candidates 84 to 99",
       false},
      {"start above end",
       {"evolve", "--model", "3", "--start", "20", "--end", "10", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --start 20 is above --end 10",
       false},
      {"unknown gene",
       {"evolve", "--model", "3", "--keep", "tone,colour", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --keep 'tone,colour': unknown gene 'colour'",
       false},
      {"every gene kept",
       {"evolve", "--model", "3", "--keep", "effects,tone", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --keep keeps every gene",
       false},
      {"a chord with a note twice",
       {"evolve", "--model", "3", "--note", "60,64,60", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --note '60,64,60': note 60 is there twice",
       false},
      {"a chord of nine",
       {"evolve", "--model", "3", "--note", "1,2,3,4,5,6,7,8,9", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --note '1,2,3,4,5,6,7,8,9': a chord is at most 8 notes",
       false},
      {"a chord with an empty note",
       {"evolve", "--model", "3", "--note", "60,", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --note '60,': '' is not a note from 0 to 127",
       false},
      {"a note out of range",
       {"evolve", "--model", "3", "--note", "128", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --note '128': '128' is not a note from 0 to 127",
       false},
      {"a chord of eight",
       {"evolve", "--model", "3", "--note", "1,2,3,4,5,6,7,8", "--offline", "in.syx", "out.syx"},
       "keep 90 20\nsave\n",
       0,
       "",
       true},
      {"names of another kind",
       {"evolve", "--model", "3", "--names", "slots", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --names 'slots'",
       false},
      {"a kept name too long", kOffline, "keep 90 20 Elevenchars\n", 2,
       "timbrale: line 1: the name 'Elevenchars': 11 characters, and the instrument's\ndisplay shows 10",
       false},
      {"channel 17",
       {"evolve", "--model", "3", "--channel", "17", "--offline", "in.syx", "out.syx"},
       "",
       2,
       "timbrale: --channel '17': not a number from 1 to 16",
       false},
      {"IN from standard input",
       {"evolve", "--model", "3", "--offline", "-", "out.syx"},
       "",
       2,
       "timbrale: evolve reads its commands from standard input",
       false},
      {"OUT to standard output",
       {"evolve", "--model", "3", "--offline", "in.syx", "-"},
       "",
       2,
       "timbrale: evolve writes OUT as a file",
       false},
      {"one file",
       {"evolve", "--model", "3", "--offline", "in.syx"},
       "",
       2,
       "timbrale: evolve needs two files",
       false},
      {"IN missing",
       {"evolve", "--model", "3", "--offline", "none.syx", "out.syx"},
       "",
       1,
       "timbrale: none.syx: ",
       false},
      {"OUT exists",
       {"evolve", "--model", "3", "--offline", "in.syx", "in.syx"},
       "",
       1,
       "timbrale: in.syx: File Exists",
       false},
      {"a bad line ends the script", kOffline, "pick 86\nfly 3\nsave\n", 2,
       "timbrale: line 2: unknown command 'fly'", false},
      {"a save and its refused second", kOffline, "pick 86\nsave\nsave\nquit\n", 1,
       "timbrale: out.syx: written by an earlier save", true},
      {"the end with unsaved work", kOffline, "pick 86\nkeep 86 10\n", 0, "Not saved: program 10 kept",
       false},
      // A word is shown in the locale as the commands show their arguments.
      {"a number that is a word", kOffline, "play \xc3\xa9\x1b\n", 2,
       "timbrale: line 1: program '\xc3\xa9?': not a number from 0 to 99\n", false},
      {"a saved session", kOffline, "# try\n\npick 86\nsave\n", 0, "", true},
      {"IN that cannot be sent",
       {"evolve", "--model", "3", "--port", "/dev/null", "unsendable.syx", "out.syx"},
       "",
       1,
       "timbrale: unsendable.syx: ",
       false},
      {"IN that cannot be sent, offline",
       {"evolve", "--model", "3", "--offline", "unsendable.syx", "out.syx"},
       "save\n",
       0,
       "",
       true},
      {"the log exists",
       {"evolve", "--model", "3", "--offline", "--log", "in.syx", "in.syx", "out.syx"},
       "save\n",
       1,
       "timbrale: in.syx: exists",
       false},
      {"the log a directory",
       {"evolve", "--model", "3", "--offline", "--log", "sub", "in.syx", "out.syx"},
       "save\n",
       1,
       "timbrale: sub: is a directory",
       false},
      {"the log is OUT",
       {"evolve", "--model", "3", "--offline", "--log", "./out.syx", "in.syx", "out.syx"},
       "save\n",
       1,
       "timbrale: ./out.syx: is OUT too",
       false},
      {"a line end in IN's name, with a log",
       {"evolve", "--model", "3", "--offline", "--log", "x.log", "in\nx.syx", "out.syx"},
       "save\n",
       1,
       "timbrale: in?x.syx: a line end in a name would split the log's first line",
       false},
      {"OUT in a missing directory",
       {"evolve", "--model", "3", "--offline", "in.syx", "none/out.syx"},
       "save\n",
       1,
       "timbrale: none/out.syx: ",
       false},
      {"save into a directory", kOffline, "save sub\n", 1,
       "timbrale: sub: File Exists - Select Another Name!!! (Is a directory)", false},
      {"a line too long", kOffline, "pick 86\n" + std::string(5000, 'x') + "\nsave\n", 2,
       "timbrale: line 2: longer than 4096 bytes", false},
      {"bytes without a line end", kOffline, std::string(100000, '\0'), 2,
       "timbrale: line 1: longer than 4096 bytes", false},
      {"a line at the limit", kOffline, "# " + std::string(4094, 'x') + "\nsave\n", 0, "", true},
      {"an unknown command, repeated short", kOffline, "fly" + std::string(3000, 'y') + "\n", 2,
       "timbrale: line 1: unknown command 'fly" + std::string(37, 'y') +
           "...'\n('help' lists the commands)\n",
       false},
  };
  // A dump the load screen takes but that is no system-exclusive message:
  // no 0xF0 first.
  Image unsendable = cli_testing::named_image();
  unsendable[0] = 0x00;
  // Programs 4 and 5 sound the same under their own names.
  Programs same = bank_of(cli_testing::named_image());
  std::copy(same.bank[4] + kNameBytes, same.bank[4] + kProgramBytes, same.bank[5] + kNameBytes);
  Image alike = cli_testing::named_image();
  pack_bank(same.bank, alike.data());
  for (const LineCase& c : cases) {
    const TempDir dir;
    dir.write("in.syx", cli_testing::named_image());
    dir.write("unsendable.syx", unsendable);
    dir.write("alike.syx", alike);
    dir.write("in\nx.syx", cli_testing::named_image());
    std::filesystem::create_directory(dir.path() / "sub");
    const CommandRun run = run_script(dir, c.args, c.script);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.err;
    EXPECT_TRUE(run.err.starts_with(c.err)) << c.what << ": " << run.err;
    EXPECT_EQ(dir.exists("out.syx"), c.out_written) << c.what;
  }
}

// A script that a failure ends says what failed and, as every ending
// does, what is unsaved, with status 1: a save that fails, standard input
// that cannot be read (not taken as its end).
TEST(EvolveCommand, AScriptEndedByAFailureSaysWhyAndWhatIsUnsaved) {
  struct Case {
    const char* what;
    std::string script;  // none: standard input is the directory sub
    std::vector<std::string> said;  // on standard error, in this order
  };
  const Case cases[] = {
      {"a save that fails",
       "pick 86\nkeep 86 10\nsave sub\n",
       {"timbrale: sub: File Exists", "Not saved: program 10 kept; 'save' writes in.syx with it to out.syx."}},
      {"a save that fails, nothing kept", "pick 86\nsave sub\n", {"timbrale: sub: File Exists"}},
      {"standard input a directory", "", {"timbrale: standard input: cannot be read (Is a directory)"}},
  };
  for (const Case& c : cases) {
    const TempDir dir;
    dir.write("in.syx", cli_testing::named_image());
    std::filesystem::create_directory(dir.path() / "sub");
    const std::string sub = (dir.path() / "sub").string();
    const CommandRun run = c.script.empty()
                               ? cli_testing::run_command(dir, kOffline, "C.UTF-8", nullptr, sub.c_str())
                               : run_script(dir, kOffline, c.script);
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
    const std::string told = cli_testing::unbroken(run.err);
    std::size_t at = 0;
    for (const std::string& line : c.said) {
      at = told.find(line, at);
      EXPECT_NE(at, std::string::npos) << c.what << ": " << line << "\n" << run.err;
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(told.find("Not saved"), c.said.size() > 1 ? told.find(c.said.back()) : std::string::npos) << c.what;
    EXPECT_FALSE(dir.exists("out.syx")) << c.what;
  }
}

// ------------------------------------------------------------ offline, log and replay

// Both saves replay from the log: save writes IN with the program kept,
// save all the bank as it stands.
TEST(EvolveCommand, TheLogReplaysTheSessionByteForByte) {
  struct ReplayCase {
    const char* save;
    const char* said;
    bool candidates_saved;
  };
  const ReplayCase cases[] = {
      {"save", "saved out.syx with program 10 kept\n", false},
      {"save all", "saved generation 4 and the programs kept to out.syx\n", true},
  };
  for (const ReplayCase& c : cases) {
    const TempDir dir;
    dir.write("in.syx", cli_testing::named_image());
    const std::string script =
        "pick 86\nlist\npick 84 90\nkeep 85 10\nagain\nstrength 20\nagain\nback\nshow 85\ndiff 86\nplay "
        "3\n" + std::string(c.save) + "\n";
    std::vector<std::string> args = kOffline;
    args.insert(args.begin() + 3, {"--lo", "session.log"});  // an abbreviation, as getopt takes it
    const CommandRun first = run_script(dir, args, script);
    ASSERT_EQ(first.status, 0) << first.err;
    // Broken between words to 80 columns, as standard output is no terminal.
    const std::string one = first.out.substr(0, first.out.find("\ngeneration 2 ") + 1);
    std::string unbroken = one;
    std::replace(unbroken.begin(), unbroken.end(), '\n', ' ');
    EXPECT_TRUE(unbroken.starts_with("generation 1 from the model 3, spread ")) << first.out;
    EXPECT_TRUE(unbroken.ends_with(": 84-87 near model 3, all genes drawn; 88-91 near model 3, 1 gene in 2 drawn; "
                                   "92-95 near model 3, 1 gene in 4 drawn; 96-99 near model 3, 1 gene in 8 drawn "))
        << one;
    std::istringstream lines(one);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_GE(std::count(one.begin(), one.end(), '\n'), 3) << one;
    EXPECT_NE(first.err.find("no MIDI port (--offline): nothing is played"), std::string::npos) << first.err;
    EXPECT_NE(first.out.find("85  effect1  type"), std::string::npos) << "show prints by value\n" << first.out;
    EXPECT_TRUE(first.out.ends_with(c.said)) << first.out;

    const std::string log = read_text((dir.path() / "session.log").string());
    const std::string comment = log.substr(0, log.find('\n'));
    ASSERT_TRUE(comment.starts_with("# timbrale evolve --seed ")) << comment;

    EXPECT_TRUE(comment.ends_with(" --model 3 --offline in.syx out.syx")) << comment;
    EXPECT_EQ(comment.find("--log"), std::string::npos) << comment;
    EXPECT_TRUE(log.ends_with("\n" + std::string(c.save) + "\n")) << log;

    // The comment's command with another OUT, the log as its input.
    std::vector<std::string> again = words_of(comment.substr(std::string("# timbrale ").size()));
    std::replace(again.begin(), again.end(), std::string("out.syx"), std::string("replayed.syx"));
    const CommandRun replay = run_script(dir, again, log);
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_EQ(dir.read("replayed.syx"), dir.read("out.syx"));
    // Every generation again, with the same words: how each candidate was
    // made, and the model's spread.
    std::string said = first.out;
    for (std::size_t at = said.find("out.syx"); at != std::string::npos; at = said.find("out.syx", at))
      said.replace(at, 7, "replayed.syx");
    EXPECT_EQ(replay.out, said);

    // The saved bank: IN but the program kept, and the candidates with save all.
    const Programs in = bank_of(dir.read("in.syx"));
    const Programs out = bank_of(dir.read("out.syx"));
    for (int p = 0; p < 84; ++p) EXPECT_EQ(same_program(out, p, in, p), p != 10) << c.save << ": program " << p;
    for (int p = 84; p < 100; ++p)
      EXPECT_EQ(same_program(out, p, in, p), !c.candidates_saved) << c.save << ": program " << p;
  }
}

// Candidates are drawn from a model of every answer before them: any
// generation is made again, byte for byte, by the log up to it, with the
// comment's command. Drops, picks of five with programs outside the
// candidates, and a strength are on the way.
TEST(EvolveCommand, AnyGenerationIsMadeAgainByTheLogUpToIt) {
  const TempDir dir;
  dir.write("in.syx", cli_testing::named_image());
  const CommandRun run = run_script(
      dir, {"evolve", "--log", "session.log", "--model", "3", "--strength", "8", "--offline", "in.syx", "out.syx"},
      "save all gen1.syx\npick 96 97\nsave all gen2.syx\ndrop 85 86\npick\nsave all gen3.syx\nkeep 90 10\n"
      "strength 20\npick 92 93 10 84 3\nagain\nsave all gen5.syx\nback\nsave all gen4.syx\n");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string log = read_text((dir.path() / "session.log").string());
  const std::string comment = log.substr(0, log.find('\n'));
  std::vector<std::string> command = words_of(comment.substr(std::string("# timbrale ").size()));
  std::replace(command.begin(), command.end(), std::string("out.syx"), std::string("made.syx"));
  int made = 0;
  for (const char* saved : {"gen1.syx", "gen2.syx", "gen3.syx", "gen5.syx", "gen4.syx"}) {
    const std::size_t at = log.find("# save all " + std::string(saved) + "\n");
    ASSERT_NE(at, std::string::npos) << log;
    std::filesystem::remove(dir.path() / "made.syx");
    const CommandRun again = run_script(dir, command, log.substr(0, at) + "save all\n");
    ASSERT_EQ(again.status, 0) << saved << ": " << again.err;
    EXPECT_EQ(dir.read("made.syx"), dir.read(saved)) << saved;
    ++made;
  }
  EXPECT_EQ(made, 5);
  // The generations differ: each save is of another bank.
  EXPECT_NE(dir.read("gen2.syx"), dir.read("gen3.syx"));
  EXPECT_NE(dir.read("gen5.syx"), dir.read("gen4.syx"));
}

// A log that cannot be written (past a file-size limit, as on a full disk)
// is said at once and ends a script with status 1; the session is not
// killed by SIGXFSZ.
// --resume: yesterday's log taken again, today's lines after it; the bank
// is as one session of all the lines makes it, and the new log, which
// holds them all, replays it.
TEST(EvolveCommand, AResumedSessionGoesOnFromWhereItsLogEnded) {
  const TempDir dir;
  dir.write("in.syx", cli_testing::named_image());
  std::vector<std::string> yesterday = kOffline;
  yesterday.insert(yesterday.begin() + 1, {"--log", "a.log"});
  const CommandRun first = run_script(dir, yesterday, "pick 86\nkeep 85 10\npick 84 90\nsave\nquit\n");
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string logged = read_text((dir.path() / "a.log").string());
  const std::vector<std::string> comment = words_of(logged.substr(0, logged.find('\n')));
  ASSERT_GE(comment.size(), 5u);
  const std::string seed = comment[4];

  std::vector<std::string> today = {"evolve", "--model", "3", "--offline", "--resume", "a.log", "--log", "b.log",
                                    "in.syx", "today.syx"};
  const CommandRun resumed = run_script(dir, today, "pick 84\nsave all\n");
  ASSERT_EQ(resumed.status, 0) << resumed.err;
  EXPECT_NE(resumed.out.find("resumed at generation 3\n"), std::string::npos) << resumed.out;

  const std::vector<std::string> whole = {"evolve", "--model", "3", "--offline", "--seed", seed, "in.syx", "whole.syx"};
  ASSERT_EQ(run_script(dir, whole, "pick 86\nkeep 85 10\npick 84 90\npick 84\nsave all\n").status, 0);
  EXPECT_EQ(dir.read("today.syx"), dir.read("whole.syx"));

  const std::string log = read_text((dir.path() / "b.log").string());
  EXPECT_EQ(log.substr(log.find('\n') + 1), "pick 86\nkeep 85 10\npick 84 90\npick 84\nsave all\n");
  const std::vector<std::string> replay = {"evolve", "--model", "3", "--offline", "--seed", seed, "in.syx", "again.syx"};
  ASSERT_EQ(run_script(dir, replay, log).status, 0);
  EXPECT_EQ(dir.read("again.syx"), dir.read("today.syx"));

  // What cannot be resumed is refused before anything is written.
  dir.write("plain.txt", std::string("pick 86\n"));
  dir.write("bad.log", "# timbrale evolve --seed " + seed + " --model 3 --offline in.syx out.syx\npick 101\n");
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Refusal refusals[] = {
      {{"--seed", "1", "--resume", "a.log"}, 2, "timbrale: --seed 1 is not the --seed "},
      {{"--resume", "plain.txt"}, 2, "timbrale: --resume plain.txt: its first line names no --seed: is it a log?"},
      {{"--resume", "missing.log"}, 1, "timbrale: missing.log: cannot be read (No such file or directory)"},
      {{"--resume", "bad.log"}, 2, "timbrale: --resume bad.log: line 2: program '101': not a number from 0 to 99"},
  };
  for (const Refusal& r : refusals) {
    std::vector<std::string> args = {"evolve", "--model", "3", "--offline"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    args.insert(args.end(), {"in.syx", "refused.syx"});
    const CommandRun run = run_script(dir, args, "quit\n");
    EXPECT_EQ(run.status, r.status) << r.err << "\n" << run.err;
    EXPECT_TRUE(run.err.starts_with(r.err)) << run.err;
    EXPECT_FALSE(dir.exists("refused.syx"));
  }
}

// A session whose log passes a file-size limit, run in a child that holds
// the limit (SIGXFSZ ignored): standard output to /dev/null, standard
// error through a pipe, which no limit cuts.
CommandRun run_with_file_limit(const TempDir& dir, const std::vector<std::string>& args, const std::string& script,
                               rlim_t limit) {
  const TempDir captures;
  const std::string in_path = captures.write("script", script).string();
  const cli_testing::CommandLine command(cli_testing::program_path(), args);
  int err[2];
  CommandRun run;
  if (pipe(err) != 0) return run;
  const pid_t child = fork();
  if (child == 0) {
    const rlimit small{limit, limit};
    const int in = open(in_path.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR || in < 0 || null < 0 ||
        dup2(in, 0) < 0 || dup2(null, 1) < 0 || dup2(err[1], 2) < 0)
      _exit(126);
    close(err[0]);
    cli_testing::exec_in(dir, command);
  }
  close(err[1]);
  char chunk[4096];
  for (ssize_t n; (n = read(err[0], chunk, sizeof chunk)) > 0;) run.err.append(chunk, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// A log that passes a file-size limit is said, ends the script with status
// 1, and holds only whole lines, which replay: the line cut off by the
// limit is taken out again.
TEST(EvolveCommand, ALogThatCannotBeWrittenIsSaidAndEndsTheScript) {
  struct Case {
    const char* what;
    rlim_t limit;  // bytes a file may hold
    int lines;     // "strength 20" lines in the script
    bool cut;      // the limit falls inside a line
  };
  // A long name of IN makes the log's first line longer than the first limit.
  const std::string in = std::string(200, 'i') + ".syx";
  const Case cases[] = {
      {"its first line", 150, 1, true},
      {"a later line", 1000, 200, true},
      {"at a line's end", 0, 200, false},  // the limit: the first line and three more
  };
  const std::string line = "strength 20\n";
  for (const Case& c : cases) {
    const TempDir dir;
    dir.write(in, cli_testing::named_image());
    std::string script;
    for (int i = 0; i < c.lines; ++i) script += line;
    const std::vector<std::string> args = {"evolve", "--model", "3", "--offline", "--seed", "5", "--log",
                                           "session.log", in, "out.syx"};
    const std::string first = "# timbrale evolve --model 3 --offline --seed 5 " + in + " out.syx\n";
    const rlim_t limit = c.limit != 0 ? c.limit : first.size() + 3 * line.size();
    const CommandRun run = run_with_file_limit(dir, args, script, limit);
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
    const std::string said = cli_testing::unbroken(run.err);
    EXPECT_TRUE(said.starts_with("timbrale: the log session.log can no longer be written: File too large"))
        << c.what << ": " << run.err;
    EXPECT_EQ(said.find("so that the log ends with a whole line") != std::string::npos, c.cut)
        << c.what << ": " << run.err;
    // Whole lines only: the first line and "strength 20" lines, each ended.
    const std::vector<std::uint8_t> bytes = dir.read("session.log");
    const std::string log(bytes.begin(), bytes.end());
    EXPECT_LE(log.size(), limit) << c.what;
    std::string expected = log.empty() ? "" : first;
    while (expected.size() < log.size()) expected += line;
    EXPECT_EQ(log, expected) << c.what;
    if (log.empty()) continue;
    const TempDir again;
    again.write(in, cli_testing::named_image());
    const CommandRun replay = run_script(again, {"evolve", "--model", "3", "--offline", "--seed", "5", in, "out.syx"}, log);
    EXPECT_EQ(replay.status, 0) << c.what << "\n" << replay.err;
  }
}

// A closed standard output on a port: said once, the script ends with
// status 1 after what is unsaved, the port's modes given back.
TEST(EvolveCommand, AClosedStandardOutputGivesThePortBackAndSaysWhatIsUnsaved) {
  const TempDir dir;
  dir.write("in.syx", cli_testing::named_image());
  const PortPair port(false);  // as the system sets up a serial port
  const termios before = port.settings();
  const TempDir captures;
  const std::string in_path = captures.write("script", "pick 86\nsave\n").string();
  Image wire;
  std::thread instrument([&] { wire = port.take_all(std::chrono::milliseconds(3000)); });
  const CommandRun run = cli_testing::run_command(
      dir, {"evolve", "--model", "3", "--port", port.name(), "--seed", "7", "in.syx", "out.syx"}, "C.UTF-8",
      cli_testing::kClosedPipe, in_path.c_str());
  instrument.join();
  EXPECT_EQ(run.status, 1) << run.err;
  std::string told = run.err;
  std::replace(told.begin(), told.end(), '\n', ' ');
  EXPECT_NE(told.find("timbrale: standard output: cannot be written (Broken pipe)"), std::string::npos) << run.err;
  EXPECT_NE(told.find("The instrument holds candidates in programs 84 to 99: 'restore' gives it its own programs back"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(dir.exists("out.syx"));
  ASSERT_EQ(wire.size(), static_cast<std::size_t>(kDumpBytes)) << "one whole generation, then the end";
  EXPECT_EQ(wire.back(), kSentinel);
  const termios after = port.settings();
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// ------------------------------------------------------------ on a port

// Each play begins with all notes off and the chord's note-offs, so that
// nothing rings on; compare plays two programs in turn.
TEST(EvolveCommand, SendsWholeDumpsAndPlaysOnTheChannelGiven) {
  const TempDir dir;
  const Image in = cli_testing::named_image();
  dir.write("in.syx", in);
  const PortPair port;
  Image wire;
  // The instrument reads while the program runs; a pause of 3 s ends it.
  std::thread instrument([&] { wire = port.take_all(std::chrono::milliseconds(3000)); });
  const CommandRun run =
      run_script(dir,
                 {"evolve", "--model", "3", "--port", port.name(), "--channel", "10", "--note", "60,64",
                  "--velocity", "90", "--length", "20", "--seed", "7", "in.syx", "out.syx"},
                 "play 86\ncompare 90 3\npick 86\nsave all\n");
  instrument.join();
  ASSERT_EQ(run.status, 0) << run.err;
  // Notices are broken between words to the line width: read them unbroken.
  std::string told = run.err;
  std::replace(told.begin(), told.end(), '\n', ' ');
  EXPECT_NE(
      told.find("the instrument's programs 84 to 99 are replaced by candidates; in.syx keeps the originals"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("playing 86: near model 3, all genes drawn\nplaying 90: near model 3, 1 gene in 2 drawn\n"
                         "playing 3: the model\n"),
            std::string::npos)
      << run.out;

  // Silence, the program, the chord on, the chord off: once for each program played.
  Image played;
  for (const std::uint8_t program : {86, 90, 3})
    played.insert(played.end(), {0xB9, 123, 0, 0x89, 60, 64, 0x89, 64, 64, 0xC9, program, 0x99, 60, 90, 0x99, 64,
                                 90, 0x89, 60, 64, 0x89, 64, 64});
  ASSERT_EQ(wire.size(), 2u * kDumpBytes + played.size());
  const Image first(wire.begin(), wire.begin() + kDumpBytes);
  const Image notes(wire.begin() + kDumpBytes, wire.begin() + kDumpBytes + static_cast<long>(played.size()));
  const Image second(wire.end() - kDumpBytes, wire.end());
  EXPECT_EQ(notes, played);
  EXPECT_EQ(second, dir.read("out.syx")) << "the second dump is the bank saved";
  // Whole dumps: IN's header and end, the candidates in 84 to 99 only.
  for (const Image* dump : {&first, &second}) {
    EXPECT_TRUE(std::equal(in.begin(), in.begin() + kHeaderBytes, dump->begin()));
    EXPECT_EQ(dump->back(), kSentinel);
    const Programs bank = bank_of(*dump);
    const Programs original = bank_of(in);
    for (int p = 0; p < 84; ++p) EXPECT_TRUE(same_program(bank, p, original, p)) << "program " << p;
    for (int p = 84; p < 100; ++p) EXPECT_FALSE(same_program(bank, p, original, p)) << "program " << p;
  }
  // The second generation's first candidate is the first's 86, named for its slot.
  const Programs a = bank_of(second);
  const Programs b = bank_of(first);
  EXPECT_TRUE(std::equal(a.bank[84] + kNameBytes, a.bank[84] + kProgramBytes, b.bank[86] + kNameBytes));
  EXPECT_EQ(std::string(a.bank[84], a.bank[84] + kNameBytes).substr(7), " 84");
}

}  // namespace
