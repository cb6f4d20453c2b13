// timbrale evolve: an evolving session from the shell. The session
// (evolve/) breeds the generations and says what to do; this reads the
// command line and the files, tries OUT and the log before the session
// starts, and hands the session to its line face (evolve_line.h) or, with
// --screen, to the full-screen face (session_face.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/evolve_line.h"
#include "cli/evolve_options.h"
#include "cli/line_editor.h"
#include "cli/sending.h"
#include "cli/session_bank.h"
#include "cli/session_face.h"
#include "cli/session_log.h"
#include "cli/steering.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "evolve/session.h"
#include "timbrale/dumpfile.h"
#include "timbrale/words.h"

namespace cli {

namespace {

// The face the command line asks for; the fault when --screen cannot be.
Result<std::unique_ptr<SessionFace>> face_for(const EvolveOptions& options, bool at_prompt, SessionLog& log) {
  if (!options.screen) return std::unique_ptr<SessionFace>(std::make_unique<LineFace>(options, at_prompt, log));
  const ScreenFaceMaker make = screen_face();
  if (make == nullptr) return usage_fault("--screen: this program has no full screen");
  return make(options, log);
}

// The lines of an earlier session's log, its first the command's comment.
Result<std::vector<std::string>> log_lines(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return file_fault(path, std::string("cannot be read (") + std::strerror(errno) + ")");
  ScriptReader reader(fd);
  std::vector<std::string> lines;
  while (std::optional<std::string> line = reader.next(-1)) {
    if (reader.too_long()) {
      close(fd);
      return file_fault(path,
                        "line " + std::to_string(lines.size() + 1) + " is longer than " +
                            std::to_string(kLongestLine) + " bytes: this is no session's log",
                        FaultKind::Usage);
    }
    lines.push_back(std::move(*line));
  }
  close(fd);
  if (reader.failed()) return file_fault(path, reader.failure());
  return lines;
}

// The seed the log's first line names (--seed S), if it names one.
std::optional<int> logged_seed(const std::vector<std::string>& lines) {
  if (lines.empty() || !lines.front().starts_with("# timbrale evolve")) return std::nullopt;
  const std::size_t at = lines.front().find(" --seed ");
  if (at == std::string::npos) return std::nullopt;
  const std::string rest = lines.front().substr(at + 8);
  return parse_number(rest.substr(0, rest.find(' ')), 0, kLastSeed);
}

}  // namespace

int evolve_command(int argc, char* argv[]) {
  EvolveOptions options;
  evolve::Settings settings;
  if (const std::optional<int> status = ended_early(read_evolve_line(argc, argv, options, settings)))
    return *status;
  const char* in = options.in;
  const char* out = options.out;
  if (options.screen && (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1))
    return report(usage_fault("--screen: standard input and output must be a terminal"));
  // Standard input carries the session's commands, standard output its lines.
  if (is_standard_stream(in))
    return report(usage_fault("evolve reads its commands from standard input: IN is a file"));
  if (is_standard_stream(out))
    return report(usage_fault("evolve writes OUT as a file, not to standard output"));
  if (options.draw_file != nullptr && is_standard_stream(options.draw_file))
    return report(usage_fault("evolve reads its commands from standard input: --draw-file is a file"));
  Dump dump;
  if (const Status read = read_checked(in, dump); !read) return report(read.fault());
  if (!settings.offline)
    if (const Status wire = sendable(in, dump.image); !wire) return report(wire.fault());
  if (const Status models = read_models(options, dump.bank, settings); !models) return report(models.fault());
  const std::vector<int> models =
      settings.models.empty() ? std::vector<int>{settings.model} : settings.models;
  Result<std::vector<Program>> sources = read_sources(options, dump.bank, models);
  if (!sources) return report(sources.fault());
  settings.sources = std::move(*sources);
  if (const Status made = check_out(out); !made) return report(made.fault());
  const bool seed_given = options.seed.has_value();
  // --resume: the log's session is taken again, with its seed.
  std::vector<std::string> resumed;
  if (options.resume != nullptr) {
    Result<std::vector<std::string>> lines = log_lines(options.resume);
    if (!lines) return report(lines.fault());
    resumed = std::move(*lines);
    const std::optional<int> logged = logged_seed(resumed);
    const std::string name = shown_name(options.resume);
    if (!logged) return report(usage_fault("--resume " + name + ": its first line names no --seed: is it a log?"));
    if (seed_given && *options.seed != *logged)
      return report(usage_fault("--seed " + std::to_string(*options.seed) + " is not the --seed " +
                                std::to_string(*logged) + " of " + name));
    options.seed = *logged;
  }
  if (!options.seed) {
    const Result<int> drawn = random_seed();
    if (!drawn) return report(drawn.fault());
    options.seed = *drawn;
  }
  settings.seed = static_cast<std::uint64_t>(*options.seed);
  settings.in = shown_name(in);
  settings.out = out;
  const bool at_prompt = isatty(STDIN_FILENO) == 1;
  settings.script = !at_prompt;
  // A seed drawn is said at the prompt, so that a session typed without
  // --log can be repeated (a script's is in its log, or given).
  if (!seed_given && resumed.empty() && at_prompt)
    tell("--seed " + std::to_string(*options.seed) + " and the same command lines repeat this session.");

  if (options.log != nullptr)
    if (const Status free = check_log(options.log, out, argc, argv); !free) return report(free.fault());
  SessionLog log;
  Result<std::unique_ptr<SessionFace>> made = face_for(options, at_prompt, log);
  if (!made) return report(made.fault());
  std::unique_ptr<SessionFace>& face = *made;
  if (!settings.offline)
    if (const Status opened = face->open_port(); !opened) {
      face.reset();  // a screen given back before the fault is said
      return report(opened.fault());
    }
  if (options.log != nullptr)
    if (const Status opened = log.open(options.log, command_comment(argc, argv, *options.seed, seed_given));
        !opened) {
      face.reset();
      return report(opened.fault());
    }
  const evolve::Image image(dump.image, dump.image + kDumpBytes);
  evolve::Session session(settings, image, dump.bank);
  evolve::Actions first = session.start();
  if (!resumed.empty()) {
    // Of the start only the notice that the instrument's programs are replaced.
    std::erase_if(first, [](const evolve::Action& a) { return a.kind != evolve::Action::Kind::Warn; });
    for (const std::string& line : resumed)
      for (const evolve::Action& action : session.resume(line)) {
        if (action.kind == evolve::Action::Kind::Error) {
          face.reset();
          return report(usage_fault("--resume " + shown_name(options.resume) + ": " + action.text));
        }
        if (const Status kept = log.record(action.text); !kept) {
          face.reset();
          return report(kept.fault());
        }
      }
    evolve::Actions going_on = session.resumed();
    first.insert(first.end(), going_on.begin(), going_on.end());
  }
  const std::optional<int> ended = face->run(session, std::move(first));
  return ended ? *ended : face->read_commands(session);
}

}  // namespace cli
