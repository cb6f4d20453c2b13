// timbrale evolve: the line face of an evolving session. The session
// (evolve/) breeds the generations and says what to do; this file reads its
// command lines (a prompt on a terminal, a script otherwise), sends and
// plays over the port, prints, writes the files and keeps the log.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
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
#include "cli/support.h"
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
  std::optional<std::uint64_t> seed;
  const char* port = nullptr;
  int pace = midi::kWireBytesPerSecond;
  const char* log = nullptr;
};

enum Option : int {
  kHelp = 'h',
  kModel = 256,
  kStart,
  kEnd,
  kStrength,
  kKeep,
  kSeed,
  kPort,
  kOffline,
  kChannel,
  kNote,
  kVelocity,
  kLength,
  kPace,
  kLog,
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

// The options that carry a number from low to high, and where it goes.
struct NumberOption {
  Option code;
  const char* name;
  int low;
  int high;
  int* (*field)(Options&);
};

const NumberOption kNumbers[] = {
    {kStart, "--start", 0, kPrograms - 1, [](Options& o) { return &o.session.first; }},
    {kEnd, "--end", 0, kPrograms - 1, [](Options& o) { return &o.session.last; }},
    {kStrength, "--strength", 1, 100, [](Options& o) { return &o.session.strength; }},
    {kChannel, "--channel", midi::kFirstChannel, midi::kLastChannel,
     [](Options& o) { return &o.session.audition.channel; }},
    {kVelocity, "--velocity", 1, 127, [](Options& o) { return &o.session.audition.velocity; }},
    {kLength, "--length", 1, kLongestNote, [](Options& o) { return &o.session.audition.length; }},
    {kPace, "--pace", 1, midi::kWireBytesPerSecond, [](Options& o) { return &o.pace; }},
};

std::optional<std::uint64_t> parse_seed(const char* text) {
  const std::string_view digits(text);
  std::uint64_t value = 0;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9' || error != std::errc() ||
      stop != digits.data() + digits.size() || value > 0xFFFFFFFFull)
    return std::nullopt;
  return value;
}

// One option into options; the status to end with when it is bad.
std::optional<int> take_option(int c, Options& options) {
  for (const NumberOption& number : kNumbers) {
    if (c != number.code) continue;
    const std::optional<int> value = option_number(number.name, optarg, number.low, number.high);
    if (!value) return kTrouble;
    *number.field(options) = *value;
    return std::nullopt;
  }
  switch (c) {
    case kModel: {
      const std::optional<int> value = option_number("--model", optarg, 0, kPrograms - 1);
      if (!value) return kTrouble;
      options.model = value;
      break;
    }
    case kNote: {
      const std::optional<int> value = option_number("--note", optarg, 0, kLastNote);
      if (!value) return kTrouble;
      options.session.audition.note = value;
      break;
    }
    case kSeed:
      options.seed = parse_seed(optarg);
      if (!options.seed)
        return usage_error("--seed '" + shown_name(optarg) + "': not a number from 0 to 4294967295");
      break;
    case kKeep: {
      std::string refused;
      const std::optional<GeneSet> genes = parse_genes(optarg, refused);
      if (!genes)
        return usage_error(
            "--keep: " +
            (refused.empty() ? std::string("an empty gene name") : "no gene '" + shown_name(refused) + "'") +
            " (the genes: " + gene_names() + ")");
      options.session.keep = *genes;
      break;
    }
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
  if (const std::string why = evolve::check(options.session); !why.empty()) return usage_error(why);
  return std::nullopt;
}

// A seed from the system's random source.
std::uint64_t random_seed() {
  std::uint32_t value = 0;
  if (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value))
    value = static_cast<std::uint32_t>(getpid());
  return value;
}

// A word as a shell reads it back.
std::string quoted(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./:=,+-@%") == std::string::npos;
  if (plain) return word;
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// The log's first line: the command as given, without --log, with --seed.
std::string command_comment(int argc, char* argv[], std::uint64_t seed, bool seed_given) {
  std::string line = "# timbrale";
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--log") {
      ++i;
      continue;
    }
    if (word.starts_with("--log=")) continue;
    line += " " + quoted(word);
  }
  if (!seed_given) line += " --seed " + std::to_string(seed);
  return line;
}

// The face: the port, the terminal, the files.
class Face {
 public:
  Face(const Options& options, FILE* log) : options_(options), log_(log) {}

  bool open_port();
  // Does the actions in order; the status to end with, when one ends the session.
  std::optional<int> run(evolve::Session& session, const Actions& actions);

 private:
  bool send(const Action& action);
  bool play(const Action& action, bool& stopped);
  bool pause(int milliseconds, int stop_fd);
  bool short_message(const midi::ShortMessage& message);
  bool write(const Action& action, evolve::Written& outcome);

  const Options& options_;
  FILE* log_;
  std::unique_ptr<midi::Stream> port_;
  std::string port_name_;
  int stop_signal_ = 0;
};

bool Face::open_port() {
  if (port_) return true;
  int status = kFault;
  port_ = open_chosen_port(options_.port, midi::Direction::Out, port_name_, status);
  return port_ != nullptr;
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
        std::fprintf(stderr, "%s\n", action.text.c_str());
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
      case Action::Kind::Write: {
        evolve::Written outcome = evolve::Written::Failed;
        write(action, outcome);
        status = run(session, session.written(outcome));
        break;
      }
      case Action::Kind::End:
        return action.status;
    }
    if (stop_signal_ == SIGTERM || (stop_signal_ != 0 && options_.session.script)) {
      port_.reset();  // a terminal's settings are given back first
      midi::end_as_signalled(stop_signal_);
    }
    stop_signal_ = 0;
    if (status) return status;
  }
  return std::nullopt;
}

// One dump to the port, as `send` sends it: paced, progress on a terminal,
// Ctrl+C stops it.
bool Face::send(const Action& action) {
  if (!open_port()) return false;
  const auto start = Clock::now();
  midi::Sent sent;
  std::int32_t done = 0;
  {
    const midi::StopOnInterrupt stop;
    ProgressBar bar(kDumpBytes);
    sent = midi::send_message(*port_, action.image.data(), kDumpBytes, midi::SendSettings{options_.pace},
                              stop.fd(), [&](std::int32_t so_far) {
                                done = so_far;
                                bar.update(so_far);
                              });
    stop_signal_ = stop.signal();
  }
  const std::string so_far = std::to_string(done) + " of " + std::to_string(kDumpBytes) + " bytes";
  switch (sent) {
    case midi::Sent::Done: {
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      std::printf("sent %s: %d bytes to %s in %.1f seconds\n", action.text.c_str(), kDumpBytes,
                  shown_name(port_name_).c_str(), took);
      std::fflush(stdout);
      return true;
    }
    case midi::Sent::Stopped:
      fail(port_name_, "stopped after " + so_far + "; the message was ended there");
      break;
    case midi::Sent::Stalled:
      fail(port_name_, "the MIDI port took nothing for " +
                           std::to_string(midi::SendSettings{}.stall.count() / 1000) +
                           " seconds; stopped after " + so_far);
      port_.reset();
      break;
    case midi::Sent::PortFailed:
      fail(port_name_, "the MIDI port failed after " + so_far);
      port_.reset();
      break;
  }
  return false;
}

bool Face::short_message(const midi::ShortMessage& message) {
  const midi::Sent sent = midi::send_short(*port_, message);
  if (sent == midi::Sent::Done) return true;
  fail(port_name_, sent == midi::Sent::Stalled ? "the MIDI port takes nothing" : "the MIDI port failed");
  port_.reset();
  return false;
}

// Sleeps for the time given unless a stop comes first.
bool Face::pause(int milliseconds, int stop_fd) {
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return true;
    pollfd fd{stop_fd, POLLIN, 0};
    const int ready = poll(&fd, stop_fd >= 0 ? 1 : 0, static_cast<int>(left));
    if (ready > 0) return false;
  }
}

// A program change, the note held for its length (or, in `play all`, the
// program's turn without one), then the pause.
bool Face::play(const Action& action, bool& stopped) {
  if (!open_port()) return false;
  const evolve::Audition& audition = action.audition;
  const midi::StopOnInterrupt stop;
  if (!short_message(midi::program_change(audition.channel, action.program))) return false;
  bool held = true;
  if (audition.note) {
    if (!short_message(midi::note_on(audition.channel, *audition.note, audition.velocity))) return false;
    held = pause(audition.length, stop.fd());
    if (!short_message(midi::note_off(audition.channel, *audition.note))) return false;
  } else if (action.pause > 0) {
    held = pause(audition.length, stop.fd());
  }
  if (held && action.pause > 0) held = pause(action.pause, stop.fd());
  stopped = !held;
  stop_signal_ = stop.signal();
  return true;
}

bool Face::write(const Action& action, evolve::Written& outcome) {
  int handle = -1;
  const SaveOutcome saved = write_dump(action.text.c_str(), action.image.data(), handle);
  outcome = saved == SaveOutcome::Written  ? evolve::Written::Done
            : saved == SaveOutcome::Exists ? evolve::Written::Exists
                                           : evolve::Written::Failed;
  if (saved != SaveOutcome::Written) fail(action.text, outcome_text(saved));
  return saved == SaveOutcome::Written;
}

// The command lines, from the prompt or the script, until one ends the session.
int read_commands(evolve::Session& session, Face& face, bool at_prompt) {
  std::unique_ptr<LineEditor> editor;
  if (at_prompt) {
    editor = std::make_unique<LineEditor>();
    if (!editor->missing().empty()) std::fprintf(stderr, "timbrale: %s\n", editor->missing().c_str());
  }
  for (;;) {
    std::optional<std::string> line;
    if (editor) {
      line = editor->read(kPrompt);
      if (!line && editor->interrupted()) {
        std::fputc('\n', stderr);
        line = "quit";  // Ctrl+C at the prompt ends the session as quit does
      }
    } else {
      char* text = nullptr;
      std::size_t size = 0;
      const ssize_t n = getline(&text, &size, stdin);
      if (n >= 0)
        line = std::string(text, static_cast<std::size_t>(n) - (n > 0 && text[n - 1] == '\n' ? 1 : 0));
      std::free(text);
    }
    const Actions actions = line ? session.command(*line) : session.finish();
    if (const std::optional<int> status = face.run(session, actions)) return *status;
  }
}

}  // namespace

int evolve_command(int argc, char* argv[]) {
  Options options;
  if (const std::optional<int> status = read_command_line(argc, argv, options)) return *status;
  const char* in = argv[optind];
  const char* out = argv[optind + 1];
  Dump dump;
  if (!read_checked(in, dump)) return kFault;
  if (name_exists(out)) {
    fail(out, outcome_text(SaveOutcome::Exists));
    return kFault;
  }
  const bool seed_given = options.seed.has_value();
  evolve::Settings& settings = options.session;
  settings.seed = options.seed.value_or(random_seed());
  settings.in = shown_name(in);
  settings.out = out;
  const bool at_prompt = isatty(STDIN_FILENO) == 1;
  settings.script = !at_prompt;

  FILE* log = nullptr;
  if (options.log != nullptr) {
    const int fd = open(options.log, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      fail(options.log, errno == EEXIST
                            ? "exists: the log is never written over"
                            : std::string("cannot create the log (") + std::strerror(errno) + ")");
      return kFault;
    }
    log = fdopen(fd, "w");
    std::fprintf(log, "%s\n", command_comment(argc, argv, settings.seed, seed_given).c_str());
    std::fflush(log);
  }
  Face face(options, log);
  if (!settings.offline && !face.open_port()) {
    if (log != nullptr) std::fclose(log);
    return kFault;
  }
  evolve::Image image(dump.image, dump.image + kDumpBytes);
  evolve::Session session(settings, image, dump.bank);
  std::optional<int> status = face.run(session, session.start());
  if (!status) status = read_commands(session, face, at_prompt);
  if (log != nullptr) std::fclose(log);
  return *status;
}

}  // namespace cli
