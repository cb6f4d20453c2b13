// timbrale evolve: an evolving session from the shell. The session
// (evolve/) breeds the generations and says what to do; this reads the
// command line and the files, tries OUT and the log before the session
// starts, and hands the session to its line face (evolve_line.h) or, with
// --screen, to the full-screen face (session_face.h).
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/evolve_line.h"
#include "cli/evolve_options.h"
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

namespace cli {

namespace {

// The face the command line asks for; the fault when --screen cannot be.
Result<std::unique_ptr<SessionFace>> face_for(const EvolveOptions& options, bool at_prompt, SessionLog& log) {
  if (!options.screen) return std::unique_ptr<SessionFace>(std::make_unique<LineFace>(options, at_prompt, log));
  const ScreenFaceMaker make = screen_face();
  if (make == nullptr) return usage_fault("--screen: this program has no full screen");
  return make(options, log);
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
  if (!seed_given) {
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
  if (!seed_given && at_prompt)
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
  const std::optional<int> ended = face->run(session, session.start());
  return ended ? *ended : face->read_commands(session);
}

}  // namespace cli
