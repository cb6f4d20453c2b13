// timbrale generate --model M [--start A] [--end B] [--strength W]
// [--keep GENES] [--names numbered] [--seed S] IN OUT: one generation run,
// as the set-up screen makes it, from IN into the new file OUT, with the
// clock reading S; steered toward the model at strengths below 100.
#include <cstdio>
#include <optional>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/steering.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/variation.h"

namespace cli {

namespace {

struct Settings {
  std::optional<int> model;
  std::optional<int> start;  // 0 when not given
  std::optional<int> end;    // 99 when not given
  std::optional<int> seed;   // from the system when not given
  SteeringOptions steering;
};

enum Option : int { kHelp = 'h', kModel = 256, kStart, kEnd, kSeed };

const option kOptions[] = {
    {"model", required_argument, nullptr, kModel},
    {"start", required_argument, nullptr, kStart},
    {"end", required_argument, nullptr, kEnd},
    {"seed", required_argument, nullptr, kSeed},
    {"strength", required_argument, nullptr, kStrengthOption},
    {"keep", required_argument, nullptr, kKeepOption},
    {"names", required_argument, nullptr, kNamesOption},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

const NumberOption<Settings> kNumbers[] = {
    {kModel, "--model", 0, kPrograms - 1, [](Settings& s, int v) { s.model = v; }},
    {kStart, "--start", 0, kPrograms - 1, [](Settings& s, int v) { s.start = v; }},
    {kEnd, "--end", 0, kPrograms - 1, [](Settings& s, int v) { s.end = v; }},
    {kSeed, "--seed", 0, kLastSeed, [](Settings& s, int v) { s.seed = v; }},
};

// One option's value into settings; the status to end with when it is bad.
std::optional<int> take_option(int c, Settings& settings) {
  const Taken number = take_number(c, optarg, kNumbers, settings);
  if (number == Taken::Refused) return kTrouble;
  if (number == Taken::Stored) return std::nullopt;
  return take_steering_option(c, optarg, settings.steering);
}

// The command line into settings; the status to end with when the command
// is not to run.
std::optional<int> read_command_line(int argc, char* argv[], Settings& settings) {
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    if (c == kHelp) return command_help(argv[0]);
    if (c == '?' || c == ':') return option_error(c, argv, kOptions);
    if (const std::optional<int> status = take_option(c, settings)) return status;
  }
  if (const std::optional<int> status = operands_error(argc, argv, 2, "two files, IN and OUT")) return status;
  if (!settings.model) return usage_error("generate needs --model");
  settings.start = settings.start.value_or(0);
  settings.end = settings.end.value_or(kPrograms - 1);
  if (*settings.start > *settings.end)
    return usage_error("--start " + std::to_string(*settings.start) + " is above --end " +
                       std::to_string(*settings.end));
  return std::nullopt;
}

}  // namespace

int generate(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = read_command_line(argc, argv, settings)) return *status;
  const char* in = argv[optind];
  const char* out = argv[optind + 1];
  const int model_program = *settings.model;
  const int first = *settings.start;
  const int last = *settings.end;
  if (const std::optional<int> status = refuse_terminal_output(out)) return *status;
  const std::optional<int> seed_used = settings.seed ? settings.seed : random_seed();
  if (!seed_used) return kTrouble;

  Dump dump;
  if (!read_checked(in, dump)) return kFault;
  generate_range(dump.bank, model_program, first, last, *seed_used,
                 settings.steering.steering(kFullStrength));
  pack_bank(dump.bank, dump.image);
  char summary[160];
  std::snprintf(
      summary, sizeof summary,
      "generated programs %d to %d from model %d with seed %d (--model %d --start %d --end %d --seed %d",
      first, last, model_program, *seed_used, model_program, first, last, *seed_used);
  return write_output(out, dump.image, summary + settings.steering.repeated() + ")");
}

}  // namespace cli
