// timbrale evolve: the line face of an evolving session. The session
// (evolve/) breeds the generations and says what to do; this file reads its
// command lines (a prompt on a terminal, a script otherwise), sends and
// plays over the port, prints, writes the files and keeps the log.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/line_editor.h"
#include "cli/options.h"
#include "cli/steering.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "cli/transfer.h"
#include "evolve/session.h"
#include "platform/signal_ignored.h"
#include "midi/short.h"
#include "midi/stop.h"
#include "midi/transfer.h"
#include "timbrale/dumpfile.h"
#include "timbrale/program_set.h"
#include "timbrale/words.h"

namespace cli {

namespace {

using evolve::Action;
using evolve::Actions;
using Clock = std::chrono::steady_clock;

constexpr int kLastNote = 127;
constexpr int kLastVelocity = 127;
constexpr int kLongestNote = 60000;  // milliseconds
constexpr const char* kPrompt = "evolve> ";
constexpr int kNoModel = -1;  // with --models: SET's first, known once IN is read

// The command line as given, by its rows; the session's settings are made
// from it, with their defaults for what was not given (session_settings).
struct Options : SteeringOptions {
  std::optional<int> model;
  const char* models = nullptr;
  std::optional<int> start;
  std::optional<int> end;
  std::optional<int> seed;  // from the system when not given
  const char* port = nullptr;
  bool offline = false;
  std::optional<int> channel;
  const char* notes = nullptr;  // "48,55,60"
  std::optional<int> velocity;
  std::optional<int> length;
  std::optional<int> pace;
  const char* log = nullptr;
};

using Row = Option<Options>;

constexpr OptionTable kOptions({
    Row::number<&Options::model>("model", "M", kProgramNumbers,
                                 "the program to start from, 0 to 99, outside A to B")
        .required(),
    Row::set<&Options::models>("models", "SET",
                               "start from these programs of IN (SET as for --draw-from)")
        .excluding("model"),
    Row::number<&Options::start>("start", "A", kProgramNumbers, "the first candidate's program (default 84)"),
    Row::number<&Options::end>("end", "B", kProgramNumbers, "the last candidate's program (default 99)"),
    Row::number<&Options::strength>("strength", "W", kStrengths,
                                    "the strength the climb starts at, 1 to 100 (default 50)"),
    Row::genes<&Options::keep>("keep", "GENES", "genes that never change (names as for generate --keep)"),
    Row::set<&Options::draw_from>("draw-from", "SET", "draw new effects from these programs (as for generate)"),
    Row::file<&Options::draw_file>("draw-file", "FILE", "the file of those programs (default IN)"),
    Row::number<&Options::seed>("seed", "S", kSeeds,
                                "0 to 65535: the same S and commands repeat the session (default: random)"),
    Row::file<&Options::port>("port", "P", kPortHelp).excluding("offline"),
    Row::flag<&Options::offline>("offline", "no MIDI: nothing is sent or played"),
    Row::number<&Options::channel>("channel", "C", {midi::kFirstChannel, midi::kLastChannel},
                                   "the MIDI channel of play, 1 to 16 (default 1)"),
    Row::file<&Options::notes>("note", "K[,K...]",
                               "play sounds note K too (0 to 127), or a chord of up to 8 (default: none)"),
    Row::number<&Options::velocity>("velocity", "V", {1, kLastVelocity},
                                    "the note's velocity, 1 to 127 (default 100)"),
    Row::number<&Options::length>("length", "MS", {1, kLongestNote},
                                  "how long the note is held, in milliseconds (default 1000)"),
    Row::number<&Options::pace>("pace", "N", {1, midi::kWireBytesPerSecond},
                                "bytes a second at most when sending, 1 to 3125 (default 3125)"),
    Row::text<&Options::names>("names", "numbered", kNameWords,
                               "candidates named 'Dark Pa 86' (the default), or 'model': as the model"),
    Row::file<&Options::log>("log", "FILE", "the session's command lines into the new FILE, for replay"),
});

// The keys of --note: numbers 0 to 127 between commas, each once, at most
// kMostNotes; why not, when they are not.
std::string read_chord(std::string_view text, std::vector<int>& notes) {
  const std::string refused = "--note '" + shown_name(text) + "': ";
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    const std::optional<int> note = parse_number(word, 0, kLastNote);
    if (!note) return refused + "'" + shown_name(word) + "' is not a note from 0 to " + std::to_string(kLastNote);
    if (std::find(notes.begin(), notes.end(), *note) != notes.end())
      return refused + "note " + std::to_string(*note) + " is there twice";
    notes.push_back(*note);
    if (notes.size() > evolve::kMostNotes)
      return refused + "a chord is at most " + std::to_string(evolve::kMostNotes) + " notes";
    if (comma == std::string_view::npos) return "";
    text.remove_prefix(comma + 1);
  }
}

// The session's settings from the options; defaults for those not given.
evolve::Settings session_settings(const Options& options) {
  evolve::Settings settings;
  settings.model = options.model.value_or(kNoModel);
  settings.first = options.start.value_or(settings.first);
  settings.last = options.end.value_or(settings.last);
  settings.strength = options.strength.value_or(settings.strength);
  settings.keep = options.keep.genes;
  settings.offline = options.offline;
  settings.numbered = options.names == nullptr || std::string_view(options.names) == "numbered";
  evolve::Audition& audition = settings.audition;
  audition.channel = options.channel.value_or(audition.channel);
  audition.velocity = options.velocity.value_or(audition.velocity);
  audition.length = options.length.value_or(audition.length);
  return settings;
}

std::optional<int> read_options(int argc, char* argv[], Options& options, evolve::Settings& settings) {
  if (const std::optional<int> status =
          read_command_line(argc, argv, kOptions, exactly(2, "two files, IN and OUT"), options))
    return status;
  settings = session_settings(options);
  if (options.notes != nullptr)
    if (const std::string why = read_chord(options.notes, settings.audition.notes); !why.empty())
      return usage_error(why);
  if (const Status fine = evolve::check(settings); !fine) return usage_error(fine.error());
  return std::nullopt;
}

// The programs --models names in IN, the first of them the model; a program
// that sounds as one before it is left out, with a notice, since the
// candidates differ. The status to end with when SET is bad or names none.
std::optional<int> read_models(const Options& options, const Bank& in, evolve::Settings& settings) {
  if (options.models == nullptr) return std::nullopt;
  std::string error;
  const std::optional<ProgramSet> set = parse_program_set(options.models, in, error);
  if (!set) return usage_error("--models '" + shown_name(options.models) + "': " + error);
  if (set->programs.empty())
    return usage_error("--models '" + shown_name(options.models) + "' names no program of IN");
  for (int p : set->programs) {
    const auto same = std::find_if(settings.models.begin(), settings.models.end(), [&](int earlier) {
      return std::equal(in[p] + kNameBytes, in[p] + kProgramBytes, in[earlier] + kNameBytes);
    });
    if (same == settings.models.end())
      settings.models.push_back(p);
    else
      tell("--models: " + std::to_string(p) + " sounds as " + std::to_string(*same) + ": left out");
  }
  settings.model = settings.models.front();
  if (const Status fine = evolve::check(settings); !fine) return usage_error(fine.error());
  return std::nullopt;
}

// Whether word is --log or an abbreviation of it, with or without its value.
bool is_log_option(const std::string& word) {
  return names_option(word, "log", kOptions.getopt_options().data());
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

// One line appended to the log and flushed; false, after the error line,
// when it cannot be written (a full disk, past a file-size limit).
bool log_line(FILE* log, const char* path, const std::string& line) {
  errno = 0;
  if (std::fprintf(log, "%s\n", line.c_str()) >= 0 && std::fflush(log) == 0) return true;
  fail("", "the log " + shown_name(path) + " can no longer be written: " + std::strerror(errno != 0 ? errno : EIO));
  return false;
}

// A name refused as taken, with the reason when it is a directory's.
SaveResult with_directory(const char* path, SaveResult result) {
  struct stat info {};
  if (result.outcome == SaveOutcome::Exists && stat(path, &info) == 0 && S_ISDIR(info.st_mode))
    result.error = EISDIR;
  return result;
}

// Why the log cannot be made at path, before the session starts.
std::string log_refusal(const char* path) {
  struct stat info {};
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return "is a directory: the log is a new file";
  return "exists: the log is never written over";
}

// The new log file, its first line the command's comment; null, after the
// error line, when it cannot be made or written.
FILE* open_log(const char* path, const std::string& comment) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  FILE* log = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (log == nullptr) {
    fail(path, errno == EEXIST ? log_refusal(path)
                               : std::string("cannot create the log (") + std::strerror(errno) + ")");
    if (fd >= 0) close(fd);
    return nullptr;
  }
  if (!log_line(log, path, comment)) {
    std::fclose(log);
    return nullptr;
  }
  return log;
}

// The first word of the command line that holds a line end, which would
// split the log's first line; null when none does.
const char* word_with_line_end(int argc, char* argv[]) {
  for (int i = 0; i < argc; ++i)
    if (std::strchr(argv[i], '\n') != nullptr) return argv[i];
  return nullptr;
}

// Whether the log and OUT are one file, which the first save would meet.
bool same_file(const char* log, const char* out) {
  std::error_code error;
  const std::filesystem::path a = std::filesystem::weakly_canonical(std::filesystem::absolute(log), error);
  if (error) return false;
  const std::filesystem::path b = std::filesystem::weakly_canonical(std::filesystem::absolute(out), error);
  return !error && a == b;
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
  void keep_log(FILE* log, const char* path) {
    log_ = log;
    log_path_ = path;
  }

  bool open_port();
  // Does the actions in order; the status to end with, when one ends the session.
  std::optional<int> run(evolve::Session& session, const Actions& actions);
  // The command lines, from the prompt or the script, until one ends the session.
  int read_commands(evolve::Session& session);

 private:
  bool send(const Action& action);
  bool play(const Action& action, bool& stopped);
  bool silence(const evolve::Audition& audition);
  bool pause(int milliseconds);
  bool short_message(const midi::ShortMessage& message);
  evolve::Written write_bank(const Action& action);
  std::optional<std::string> next_line(bool& interrupted);
  // After a stop: Ctrl+C at a prompt is answered and forgotten; any other
  // ending signal, or any in a script, ends the program as signalled.
  void answer_stop();
  void say(const Action& line);
  void record(const std::string& line);
  // After an action: standard output or the log lost just now ends a
  // script as a failed send does, after what is unsaved; at a prompt the
  // session goes on.
  std::optional<int> check_streams(evolve::Session& session);

  // A closed standard output or a log past a file-size limit fails a write
  // with an error number instead of ending the session with the port raw.
  // First here, so that they are given back last.
  platform::SignalIgnored pipe_{SIGPIPE};
  platform::SignalIgnored size_{SIGXFSZ};
  const Options& options_;
  FILE* log_ = nullptr;
  const char* log_path_ = nullptr;
  bool output_lost_ = false;
  bool log_lost_ = false;
  bool lost_now_ = false;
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
        // After a stop in `play all`, the lines of programs not played are not said.
        if (!play_stopped) say(action);
        break;
      case Action::Kind::Warn:
        // A notice is broken between words to the terminal's width.
        std::fflush(stdout);
        tell(action.text);
        break;
      case Action::Kind::Error:
        std::fflush(stdout);
        fail("", action.text);
        break;
      case Action::Kind::Record:
        record(action.text);
        break;
      case Action::Kind::Send:
        status = run(session, session.sent(send(action)));
        break;
      case Action::Kind::Play:
        if (play_stopped) break;
        status = run(session, session.played(play(action, play_stopped)));
        break;
      case Action::Kind::Write:
        status = run(session, session.written(write_bank(action)));
        break;
      case Action::Kind::End:
        // A log or standard output lost on the way was a failure, said
        // when it happened, though the session went on at its prompt.
        return action.status == 0 && (log_lost_ || output_lost_) ? kFault : action.status;
    }
    answer_stop();
    if (status) return status;
    if ((status = check_streams(session))) return status;
  }
  return std::nullopt;
}

void Face::say(const Action& line) {
  if (output_lost_) return;  // said once already: nothing reaches it
  if (line.as_is) {
    std::printf("%s\n", line.text.c_str());
    return;
  }
  // A row of two columns: the label, blanks to the column, then the text.
  std::string lead = line.label;
  if (!lead.empty()) lead.append(static_cast<std::size_t>(std::max(line.column - columns_of(lead), 1)), ' ');
  put_lines(stdout, line.text, {lead, columns_of(lead)});
}

void Face::record(const std::string& line) {
  if (log_ == nullptr || log_lost_) return;
  if (log_line(log_, log_path_, line)) return;
  log_lost_ = true;
  lost_now_ = true;
}

std::optional<int> Face::check_streams(evolve::Session& session) {
  if (!output_lost_ && checked_output(kDone, kFault) != kDone) {
    output_lost_ = true;
    lost_now_ = true;
  }
  if (!std::exchange(lost_now_, false) || at_prompt_) return std::nullopt;
  run(session, session.finish());
  return kFault;
}

// One dump to the port, as `send` sends it. True when the whole dump went.
bool Face::send(const Action& action) {
  if (!open_port()) return false;
  const midi::SendReport report = send_dump(*port_, port_name_, action.text, action.image.data(),
                                            options_.pace.value_or(midi::kWireBytesPerSecond), *stop_);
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

// Nothing left ringing on the channel: all notes off, and a note-off for
// each note of the chord, for an instrument that ignores controller 123.
bool Face::silence(const evolve::Audition& audition) {
  if (!short_message(midi::all_notes_off(audition.channel))) return false;
  for (int note : audition.notes)
    if (!short_message(midi::note_off(audition.channel, note))) return false;
  return true;
}

// Silence, a program change, the chord held for its length (or, in `play
// all`, the program's turn without one), then the pause; a stop ends the
// chord at once.
bool Face::play(const Action& action, bool& stopped) {
  if (!open_port()) return false;
  const evolve::Audition& audition = action.audition;
  if (!silence(audition)) return false;
  if (!short_message(midi::program_change(audition.channel, action.program))) return false;
  bool held = true;
  if (!audition.notes.empty()) {
    for (int note : audition.notes)
      if (!short_message(midi::note_on(audition.channel, note, audition.velocity))) return false;
    held = pause(audition.length);
    for (int note : audition.notes)
      if (!short_message(midi::note_off(audition.channel, note))) return false;
  } else if (action.pause > 0) {
    held = pause(audition.length);
  }
  if (held && action.pause > 0) held = pause(action.pause);
  stopped = !held;
  return true;
}

evolve::Written Face::write_bank(const Action& action) {
  const SaveResult saved = write_dump(action.text.c_str(), action.image.data());
  if (saved.outcome == SaveOutcome::Written) return evolve::Written::Done;
  fail(action.text, outcome_line(with_directory(action.text.c_str(), saved)));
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
    const bool too_long = at_prompt_ ? line && line->size() > kLongestLine : script_.too_long();
    const Actions actions = too_long ? session.too_long(kLongestLine)
                            : line   ? session.command(*line)
                                     : session.finish();
    if (const std::optional<int> status = run(session, actions)) return *status;
  }
}

}  // namespace

OptionsText evolve_options() {
  return kOptions.text();
}

int evolve_command(int argc, char* argv[]) {
  Options options;
  evolve::Settings settings;
  if (const std::optional<int> status = read_options(argc, argv, options, settings)) return *status;
  const char* in = argv[optind];
  const char* out = argv[optind + 1];
  // Standard input carries the session's commands, standard output its lines.
  if (is_standard_stream(in))
    return usage_error("evolve reads its commands from standard input: IN is a file");
  if (is_standard_stream(out)) return usage_error("evolve writes OUT as a file, not to standard output");
  if (options.draw_file != nullptr && is_standard_stream(options.draw_file))
    return usage_error("evolve reads its commands from standard input: --draw-file is a file");
  Dump dump;
  if (!read_checked(in, dump)) return kFault;
  if (!settings.offline && !sendable(in, dump.image)) return kFault;
  if (const std::optional<int> status = read_models(options, dump.bank, settings)) return *status;
  const std::vector<int> models = settings.models.empty() ? std::vector<int>{settings.model} : settings.models;
  if (const std::optional<int> status = read_sources(options, dump.bank, models, settings.sources))
    return *status;
  // OUT can be made (its directory is there and writable, the name free),
  // or the session says so before it starts, as receive does for its file.
  {
    DumpWrite trial;
    const SaveResult prepared = prepare_dump(out, trial);
    if (prepared.outcome != SaveOutcome::Written) {
      fail(out, outcome_line(with_directory(out, prepared)));
      return kFault;
    }
  }
  const bool seed_given = options.seed.has_value();
  if (!options.seed) options.seed = random_seed();
  if (!options.seed) return kFault;
  settings.seed = static_cast<std::uint64_t>(*options.seed);
  settings.in = shown_name(in);
  settings.out = out;
  const bool at_prompt = isatty(STDIN_FILENO) == 1;
  settings.script = !at_prompt;

  if (options.log != nullptr) {
    if (name_exists(options.log)) {
      fail(options.log, log_refusal(options.log));
      return kFault;
    }
    if (same_file(options.log, out)) {
      fail(options.log, "is OUT too: the log and the bank are two files");
      return kFault;
    }
    if (const char* word = word_with_line_end(argc, argv)) {
      fail(word, "a line end in a name would split the log's first line: rename it, or go without --log");
      return kFault;
    }
  }
  Face face(options, at_prompt);
  if (!settings.offline && !face.open_port()) return kFault;
  FILE* log = nullptr;
  if (options.log != nullptr) {
    log = open_log(options.log, command_comment(argc, argv, *options.seed, seed_given));
    if (log == nullptr) return kFault;
    face.keep_log(log, options.log);
  }
  const evolve::Image image(dump.image, dump.image + kDumpBytes);
  evolve::Session session(settings, image, dump.bank);
  const std::optional<int> ended = face.run(session, session.start());
  const int status = ended ? *ended : face.read_commands(session);
  if (log != nullptr) std::fclose(log);
  return status;
}

}  // namespace cli
