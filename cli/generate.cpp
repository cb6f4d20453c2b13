// timbrale generate --model M [--start A] [--end B] [--seed S] IN OUT: one
// generation run, as the set-up screen makes it, from IN into the new file
// OUT, with the clock reading S.
#include <cstdio>
#include <ctime>
#include <optional>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "timbrale/dumpfile.h"
#include "timbrale/generator.h"
#include "timbrale/state.h"

namespace cli {

namespace {

constexpr int kLastSeed = 65535;  // the clock counts in 16 bits

struct Settings {
  std::optional<int> model;
  std::optional<int> start;  // 0 when not given
  std::optional<int> end;    // 99 when not given
  std::optional<int> seed;   // the time now when not given
};

enum Option : int { kHelp = 'h', kModel = 256, kStart, kEnd, kSeed };

const option kOptions[] = {
    {"model", required_argument, nullptr, kModel}, {"start", required_argument, nullptr, kStart},
    {"end", required_argument, nullptr, kEnd},     {"seed", required_argument, nullptr, kSeed},
    {"help", no_argument, nullptr, kHelp},         {nullptr, 0, nullptr, 0},
};

// The numbers the options carry: their range and where they go.
struct NumberOption {
  Option code;
  const char* name;
  int high;
  std::optional<int> Settings::*field;
};

const NumberOption kNumbers[] = {
    {kModel, "--model", kPrograms - 1, &Settings::model},
    {kStart, "--start", kPrograms - 1, &Settings::start},
    {kEnd, "--end", kPrograms - 1, &Settings::end},
    {kSeed, "--seed", kLastSeed, &Settings::seed},
};

// One option's number into settings; the status to end with when it is bad.
std::optional<int> take_option(int c, Settings& settings) {
  for (const NumberOption& number : kNumbers) {
    if (c != number.code) continue;
    const std::optional<int> value = option_number(number.name, optarg, 0, number.high);
    if (!value) return kTrouble;
    settings.*number.field = value;
  }
  return std::nullopt;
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

// The clock value a run without --seed reads: the time now, in 16 bits.
int seed_now() {
  return static_cast<int>(static_cast<unsigned long long>(std::time(nullptr)) & kLastSeed);
}

}  // namespace

int generate(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = read_command_line(argc, argv, settings)) return *status;
  const char* in = argv[optind];
  const char* out = argv[optind + 1];
  const int first = *settings.start;
  const int last = *settings.end;
  const int seed_used = settings.seed.value_or(seed_now());

  if (const LoadResult loaded = load_bank(in); loaded.outcome != LoadOutcome::Loaded) {
    fail(in, outcome_line(loaded));
    return kFault;
  }
  model = static_cast<std::int16_t>(*settings.model);
  startarg = static_cast<std::int16_t>(first);
  endtarg = static_cast<std::int16_t>(last);
  doit_at(seed_used);
  if (const SaveResult saved = save_bank(out); saved.outcome != SaveOutcome::Written) {
    fail(out, outcome_line(saved));
    return kFault;
  }
  std::printf(
      "generated programs %d to %d from model %d with seed %d (--model %d --start %d --end %d --seed %d)\n",
      first, last, *settings.model, seed_used, *settings.model, first, last, seed_used);
  return kDone;
}

}  // namespace cli
