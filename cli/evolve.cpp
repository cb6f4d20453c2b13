// timbrale evolve: an evolving session from the shell. The session
// (evolve/) breeds the generations and says what to do; this reads the
// command line and the files, tries OUT and the log before the session
// starts, and hands the session to its line face (evolve_line.h).
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/evolve_line.h"
#include "cli/evolve_options.h"
#include "cli/sending.h"
#include "cli/session_bank.h"
#include "cli/session_log.h"
#include "cli/steering.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "evolve/session.h"
#include "timbrale/dumpfile.h"

namespace cli {

int evolve_command(int argc, char* argv[]) {
  EvolveOptions options;
  evolve::Settings settings;
  if (const std::optional<int> status = read_evolve_line(argc, argv, options, settings)) return *status;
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
  const std::vector<int> models =
      settings.models.empty() ? std::vector<int>{settings.model} : settings.models;
  if (const std::optional<int> status = read_sources(options, dump.bank, models, settings.sources))
    return *status;
  if (const std::optional<int> status = out_refused(out)) return *status;
  const bool seed_given = options.seed.has_value();
  if (!options.seed) options.seed = random_seed();
  if (!options.seed) return kFault;
  settings.seed = static_cast<std::uint64_t>(*options.seed);
  settings.in = shown_name(in);
  settings.out = out;
  const bool at_prompt = isatty(STDIN_FILENO) == 1;
  settings.script = !at_prompt;

  if (options.log != nullptr)
    if (const std::optional<int> status = log_refused(options.log, out, argc, argv)) return *status;
  SessionLog log;
  LineFace face(options, at_prompt, log);
  if (!settings.offline && !face.open_port()) return kFault;
  if (options.log != nullptr &&
      !log.open(options.log, command_comment(argc, argv, *options.seed, seed_given)))
    return kFault;
  const evolve::Image image(dump.image, dump.image + kDumpBytes);
  evolve::Session session(settings, image, dump.bank);
  const std::optional<int> ended = face.run(session, session.start());
  return ended ? *ended : face.read_commands(session);
}

}  // namespace cli
