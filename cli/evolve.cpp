// timbrale evolve: the line face of an evolving session. The session
// (evolve/) breeds the generations and says what to do; this file reads its
// command lines (a prompt on a terminal, a script otherwise), sends and
// plays over the port, prints, writes the files and keeps the log.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/line_editor.h"
#include "cli/steering.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "cli/transfer.h"
#include "evolve/session.h"
#include "midi/short.h"
#include "midi/stop.h"
#include "midi/transfer.h"
#include "timbrale/dumpfile.h"

namespace cli {

namespace {

using evolve::Action;
using evolve::Actions;
using Clock = std::chrono::steady_clock;

constexpr int kLastNote = 127;
constexpr int kLongestNote = 60000;  // milliseconds
constexpr const char* kPrompt = "evolve> ";

struct Options {
  evolve::Settings session;
  std::optional<int> model;
  std::optional<int> seed;
  SteeringOptions steering;
  const char* port = nullptr;
  int pace = midi::kWireBytesPerSecond;
  const char* log = nullptr;
};

enum Option : int {
  kHelp = 'h',
  kModel = 256,
  kStart,
  kEnd,
  kSeed,
  kPort,
  kOffline,
  kChannel,
  kNote,
  kVelocity,
  kLength,
  kPace,
  kLog,
  kStrength = kStrengthOption,  // read by the steering options, as generate reads them
  kKeep = kKeepOption,
};

const option kOptions[] = {
    {"model", required_argument, nullptr, kModel},
    {"start", required_argument, nullptr, kStart},
    {"end", required_argument, nullptr, kEnd},
    {"strength", required_argument, nullptr, kStrength},
    {"keep", required_argument, nullptr, kKeep},
    {"seed", required_argument, nullptr, kSeed},
    {"port", required_argument, nullptr, kPort},
    {"offline", no_argument, nullptr, kOffline},
    {"channel", required_argument, nullptr, kChannel},
    {"note", required_argument, nullptr, kNote},
    {"velocity", required_argument, nullptr, kVelocity},
    {"length", required_argument, nullptr, kLength},
    {"pace", required_argument, nullptr, kPace},
    {"log", required_argument, nullptr, kLog},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

const NumberOption<Options> kNumbers[] = {
    {kModel, "--model", 0, kPrograms - 1, [](Options& o, int v) { o.model = v; }},
    {kStart, "--start", 0, kPrograms - 1, [](Options& o, int v) { o.session.first = v; }},
    {kEnd, "--end", 0, kPrograms - 1, [](Options& o, int v) { o.session.last = v; }},
    {kSeed, "--seed", 0, kLastSeed, [](Options& o, int v) { o.seed = v; }},
    {kChannel, "--channel", midi::kFirstChannel, midi::kLastChannel,
     [](Options& o, int v) { o.session.audition.channel = v; }},
    {kNote, "--note", 0, kLastNote, [](Options& o, int v) { o.session.audition.note = v; }},
    {kVelocity, "--velocity", 1, 127, [](Options& o, int v) { o.session.audition.velocity = v; }},
    {kLength, "--length", 1, kLongestNote, [](Options& o, int v) { o.session.audition.length = v; }},
    {kPace, "--pace", 1, midi::kWireBytesPerSecond, [](Options& o, int v) { o.pace = v; }},
};

// One option into options; the status to end with when it is bad.
std::optional<int> take_option(int c, Options& options) {
  const Taken number = take_number(c, optarg, kNumbers, options);
  if (number == Taken::Refused) return kTrouble;
  if (number == Taken::Stored) return std::nullopt;
  switch (c) {
    case kStrength:
    case kKeep:
      return take_steering_option(c, optarg, options.steering);
    case kPort:
      options.port = optarg;
      break;
    case kOffline:
      options.session.offline = true;
      break;
    case kLog:
      options.log = optarg;
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<int> read_command_line(int argc, char* argv[], Options& options) {
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    if (c == kHelp) return command_help(argv[0]);
    if (c == '?' || c == ':') return option_error(c, argv, kOptions);
    if (const std::optional<int> status = take_option(c, options)) return status;
  }
  if (const std::optional<int> status = operands_error(argc, argv, 2, "two files, IN and OUT")) return status;
  if (!options.model) return usage_error("evolve needs --model");
  if (options.session.offline && options.port != nullptr)
    return usage_error("--port and --offline exclude each other");
  options.session.model = *options.model;
  options.session.strength = options.steering.strength.value_or(evolve::kDefaultStrength);
  options.session.keep = options.steering.kept;
  if (const std::string why = evolve::check(options.session); !why.empty()) return usage_error(why);
  return std::nullopt;
}

// Whether word is --log or an abbreviation of it, with or without its value.
bool is_log_option(const std::string& word) {
  const std::string name = word.substr(0, word.find('='));
  return name.size() >= 4 && std::string_view("--log").starts_with(name);
}

// The log's first line: the command as given, without --log, with --seed
// (first, so that it stands before any "--").
std::string command_comment(int argc, char* argv[], int seed, bool seed_given) {
  std::string line = std::string("# timbrale ") + argv[0];
  if (!seed_given) line += " --seed " + std::to_string(seed);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") {
      for (; i < argc; ++i) line += " " + shell_word(argv[i]);
      break;
    }
    if (is_log_option(word)) {
      if (word.find('=') == std::string::npos) ++i;  // its value is the next word
      continue;
    }
    line += " " + shell_word(word);
  }
  return line;
}

// The new log file, its first line the command's comment; null, after the
// error line, when it cannot be made.
FILE* open_log(const char* path, const std::string& comment) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  FILE* log = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (log == nullptr) {
    fail(path, errno == EEXIST ? "exists: the log is never written over"
                               : std::string("cannot create the log (") + std::strerror(errno) + ")");
    if (fd >= 0) close(fd);
    return nullptr;
  }
  std::fprintf(log, "%s\n", comment.c_str());
  std::fflush(log);
  return log;
}

// The face: the port, the terminal, the files. One stop guard lives for the
// whole session: Ctrl+C stops a send or a play and the session goes on at
// its prompt, or at the prompt ends it as quit does; any other ending
// signal, and any signal in a script, ends the session as signalled, the
// port's modes given back first.
class Face {
 public:
  Face(const Options& options, bool at_prompt)
      : options_(options), at_prompt_(at_prompt), stop_(std::make_unique<midi::StopOnInterrupt>()) {}

  // The log the session's command lines are appended to.
  void keep_log(FILE* log) { log_ = log; }

  bool open_port();
  // Does the actions in order; the status to end with, when one ends the session.
  std::optional<int> run(evolve::Session& session, const Actions& actions);
  // The command lines, from the prompt or the script, until one ends the session.
  int read_commands(evolve::Session& session);

 private:
  bool send(const Action& action);
  bool play(const Action& action, bool& stopped);
  bool pause(int milliseconds);
  bool short_message(const midi::ShortMessage& message);
  evolve::Written write(const Action& action);
  std::optional<std::string> next_line(bool& interrupted);
  // After a stop: Ctrl+C at a prompt is answered and forgotten; any other
  // ending signal, or any in a script, ends the program as signalled.
  void answer_stop();

  const Options& options_;
  FILE* log_ = nullptr;
  bool at_prompt_;
  std::unique_ptr<midi::StopOnInterrupt> stop_;
  std::unique_ptr<midi::Stream> port_;
  std::string port_name_;
  std::unique_ptr<LineEditor> editor_;
  ScriptReader script_;
};

bool Face::open_port() {
  if (port_) return true;
  int status = kFault;
  port_ = open_chosen_port(options_.port, midi::Direction::Out, port_name_, status);
  return port_ != nullptr;
}

void Face::answer_stop() {
  const int signal = stop_->signal();
  if (signal == 0) return;
  if (signal == SIGINT && at_prompt_) {
    stop_->clear();
    return;
  }
  std::fflush(stdout);
  if (log_ != nullptr) std::fflush(log_);
  port_.reset();  // a terminal's settings are given back first
  stop_.reset();
  midi::end_as_signalled(signal);
}

std::optional<int> Face::run(evolve::Session& session, const Actions& actions) {
  bool play_stopped = false;
  for (const Action& action : actions) {
    std::optional<int> status;
    switch (action.kind) {
      case Action::Kind::Say:
        std::printf("%s\n", action.text.c_str());
        std::fflush(stdout);
        break;
      case Action::Kind::Warn:
        std::fflush(stdout);
        // An error is one line; a notice is broken between words to the terminal's width.
        if (action.text.starts_with("timbrale: ")) {
          std::fprintf(stderr, "%s\n", action.text.c_str());
        } else {
          tell(action.text);
        }
        break;
      case Action::Kind::Record:
        if (log_ != nullptr) {
          std::fprintf(log_, "%s\n", action.text.c_str());
          std::fflush(log_);
        }
        break;
      case Action::Kind::Send:
        status = run(session, session.sent(send(action)));
        break;
      case Action::Kind::Play:
        if (play_stopped) break;
        status = run(session, session.played(play(action, play_stopped)));
        break;
      case Action::Kind::Write:
        status = run(session, session.written(write(action)));
        break;
      case Action::Kind::End:
        return action.status;
    }
    answer_stop();
    if (status) return status;
  }
  return std::nullopt;
}

// One dump to the port, as `send` sends it. True when the whole dump went.
bool Face::send(const Action& action) {
  if (!open_port()) return false;
  const midi::SendReport report =
      send_dump(*port_, port_name_, action.text, action.image.data(), options_.pace, *stop_);
  const bool whole = report.sent == kDumpBytes &&
                     (report.outcome == midi::Sent::Done || report.outcome == midi::Sent::Stopped);
  // A port that failed or stalled is opened again for the next try.
  if (report.outcome == midi::Sent::PortFailed || report.outcome == midi::Sent::Stalled) port_.reset();
  return whole;
}

bool Face::short_message(const midi::ShortMessage& message) {
  const midi::Sent sent = midi::send_short(*port_, message);
  if (sent == midi::Sent::Done) return true;
  fail(port_name_, sent == midi::Sent::Stalled ? "the MIDI port takes nothing" : "the MIDI port failed");
  port_.reset();
  return false;
}

// Sleeps for the time given unless a stop comes first.
bool Face::pause(int milliseconds) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return true;
    pollfd fd{stop_->fd(), POLLIN, 0};
    if (poll(&fd, fd.fd >= 0 ? 1 : 0, static_cast<int>(left)) > 0) return false;
  }
}

// A program change, the note held for its length (or, in `play all`, the
// program's turn without one), then the pause; a stop ends the note at once.
bool Face::play(const Action& action, bool& stopped) {
  if (!open_port()) return false;
  const evolve::Audition& audition = action.audition;
  if (!short_message(midi::program_change(audition.channel, action.program))) return false;
  bool held = true;
  if (audition.note) {
    if (!short_message(midi::note_on(audition.channel, *audition.note, audition.velocity))) return false;
    held = pause(audition.length);
    if (!short_message(midi::note_off(audition.channel, *audition.note))) return false;
  } else if (action.pause > 0) {
    held = pause(audition.length);
  }
  if (held && action.pause > 0) held = pause(action.pause);
  stopped = !held;
  return true;
}

evolve::Written Face::write(const Action& action) {
  int handle = -1;
  const SaveResult saved = write_dump(action.text.c_str(), action.image.data(), handle);
  if (saved.outcome == SaveOutcome::Written) return evolve::Written::Done;
  fail(action.text, outcome_line(saved));
  return saved.outcome == SaveOutcome::Exists ? evolve::Written::Exists : evolve::Written::Failed;
}

std::optional<std::string> Face::next_line(bool& interrupted) {
  std::optional<std::string> line;
  if (at_prompt_) {
    if (!editor_) {
      editor_ = std::make_unique<LineEditor>();
      if (!editor_->missing().empty()) fail("", editor_->missing());
    }
    line = editor_->read(kPrompt);
  } else {
    line = script_.next(stop_->fd());
  }
  interrupted = stop_->asked();
  return line;
}

int Face::read_commands(evolve::Session& session) {
  for (;;) {
    bool interrupted = false;
    std::optional<std::string> line = next_line(interrupted);
    if (interrupted) {
      if (at_prompt_ && stop_->signal() == SIGINT) {
        std::fputc('\n', stderr);
        line = "quit";  // Ctrl+C at the prompt ends the session as quit does
      }
      answer_stop();
    } else if (!line && at_prompt_) {
      std::fputc('\n', stderr);
      line = "quit";  // so does Ctrl+D: asked once, as quit asks
    }
    const Actions actions = line ? session.command(*line) : session.finish();
    if (const std::optional<int> status = run(session, actions)) return *status;
  }
}

}  // namespace

int evolve_command(int argc, char* argv[]) {
  Options options;
  if (const std::optional<int> status = read_command_line(argc, argv, options)) return *status;
  const char* in = argv[optind];
  const char* out = argv[optind + 1];
  // Standard input carries the session's commands, standard output its lines.
  if (is_standard_stream(in))
    return usage_error("evolve reads its commands from standard input: IN is a file");
  if (is_standard_stream(out)) return usage_error("evolve writes OUT as a file, not to standard output");
  Dump dump;
  if (!read_checked(in, dump)) return kFault;
  if (!options.session.offline && !sendable(in, dump.image)) return kFault;
  if (name_exists(out)) {
    fail(out, outcome_text(SaveOutcome::Exists));
    return kFault;
  }
  const bool seed_given = options.seed.has_value();
  evolve::Settings& settings = options.session;
  if (!options.seed) options.seed = random_seed();
  if (!options.seed) return kFault;
  settings.seed = static_cast<std::uint64_t>(*options.seed);
  settings.in = shown_name(in);
  settings.out = out;
  const bool at_prompt = isatty(STDIN_FILENO) == 1;
  settings.script = !at_prompt;

  if (options.log != nullptr && name_exists(options.log)) {
    fail(options.log, "exists: the log is never written over");
    return kFault;
  }
  Face face(options, at_prompt);
  if (!settings.offline && !face.open_port()) return kFault;
  FILE* log = nullptr;
  if (options.log != nullptr) {
    log = open_log(options.log, command_comment(argc, argv, *options.seed, seed_given));
    if (log == nullptr) return kFault;
    face.keep_log(log);
  }
  const evolve::Image image(dump.image, dump.image + kDumpBytes);
  evolve::Session session(settings, image, dump.bank);
  const std::optional<int> ended = face.run(session, session.start());
  const int status = ended ? *ended : face.read_commands(session);
  if (log != nullptr) std::fclose(log);
  return status;
}

}  // namespace cli
