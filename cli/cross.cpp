// timbrale cross --model M --mate N [--mate-file FILE] --start A --end B
// [--bias P] [--strength W] [--keep GENES] [--names numbered] [--seed S]
// IN OUT: programs A to B of IN become children of M and N, each gene whole
// from one of them, and are written with the rest of IN to the new file OUT.
#include <cstdio>
#include <optional>
#include <string>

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
  std::optional<int> mate;
  const char* mate_file = nullptr;  // N from IN when not given
  std::optional<int> start;
  std::optional<int> end;
  std::optional<int> bias;  // 50 when not given
  std::optional<int> seed;  // from the system when not given
  SteeringOptions steering;
};

enum Option : int { kHelp = 'h', kModel = 256, kMate, kMateFile, kStart, kEnd, kBias, kSeed };

const option kOptions[] = {
    {"model", required_argument, nullptr, kModel},
    {"mate", required_argument, nullptr, kMate},
    {"mate-file", required_argument, nullptr, kMateFile},
    {"start", required_argument, nullptr, kStart},
    {"end", required_argument, nullptr, kEnd},
    {"bias", required_argument, nullptr, kBias},
    {"seed", required_argument, nullptr, kSeed},
    {"strength", required_argument, nullptr, kStrengthOption},
    {"keep", required_argument, nullptr, kKeepOption},
    {"names", required_argument, nullptr, kNamesOption},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

const NumberOption<Settings> kNumbers[] = {
    {kModel, "--model", 0, kPrograms - 1, [](Settings& s, int v) { s.model = v; }},
    {kMate, "--mate", 0, kPrograms - 1, [](Settings& s, int v) { s.mate = v; }},
    {kStart, "--start", 0, kPrograms - 1, [](Settings& s, int v) { s.start = v; }},
    {kEnd, "--end", 0, kPrograms - 1, [](Settings& s, int v) { s.end = v; }},
    {kBias, "--bias", 0, 100, [](Settings& s, int v) { s.bias = v; }},
    {kSeed, "--seed", 0, kLastSeed, [](Settings& s, int v) { s.seed = v; }},
};

std::optional<int> take_option(int c, Settings& settings) {
  if (c == kMateFile) {
    settings.mate_file = optarg;
    return std::nullopt;
  }
  const Taken number = take_number(c, optarg, kNumbers, settings);
  if (number == Taken::Refused) return kTrouble;
  if (number == Taken::Stored) return std::nullopt;
  return take_steering_option(c, optarg, settings.steering);
}

// The error when the range holds a parent: the children would replace it.
std::optional<int> parent_in_range(const char* option, int program, int first, int last) {
  if (program < first || program > last) return std::nullopt;
  return usage_error(std::string(option) + " " + std::to_string(program) + " lies in --start " +
                     std::to_string(first) + " --end " + std::to_string(last) +
                     ": the children would replace it");
}

// The ranges and parents, once the options are read.
std::optional<int> check_settings(const Settings& settings) {
  for (const auto& [given, option] :
       {std::pair{settings.model.has_value(), "--model"}, std::pair{settings.mate.has_value(), "--mate"},
        std::pair{settings.start.has_value(), "--start"}, std::pair{settings.end.has_value(), "--end"}})
    if (!given) return usage_error(std::string("cross needs ") + option);
  const int first = *settings.start;
  const int last = *settings.end;
  if (first > last)
    return usage_error("--start " + std::to_string(first) + " is above --end " + std::to_string(last));
  if (const std::optional<int> status = parent_in_range("--model", *settings.model, first, last))
    return status;
  if (settings.mate_file != nullptr) return std::nullopt;
  if (*settings.model == *settings.mate)
    return usage_error("--model and --mate are both program " + std::to_string(*settings.model) +
                       " of IN: a cross needs two programs");
  return parent_in_range("--mate", *settings.mate, first, last);
}

std::optional<int> read_command_line(int argc, char* argv[], Settings& settings) {
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    if (c == kHelp) return command_help(argv[0]);
    if (c == '?' || c == ':') return option_error(c, argv, kOptions);
    if (const std::optional<int> status = take_option(c, settings)) return status;
  }
  if (const std::optional<int> status = operands_error(argc, argv, 2, "two files, IN and OUT")) return status;
  if (const std::optional<int> status = check_settings(settings)) return status;
  return one_standard_input({argv[optind], settings.mate_file});
}

std::string summary_of(const Settings& settings, int seed) {
  const int first = *settings.start;
  const int last = *settings.end;
  std::string text = "crossed programs " + std::to_string(first) + " to " + std::to_string(last) +
                     " from model " + std::to_string(*settings.model) + " and mate " +
                     std::to_string(*settings.mate) + " with seed " + std::to_string(seed) + " (--model " +
                     std::to_string(*settings.model) + " --mate " + std::to_string(*settings.mate);
  if (settings.mate_file != nullptr) text += " --mate-file " + shell_word(shown_name(settings.mate_file));
  text += " --start " + std::to_string(first) + " --end " + std::to_string(last) + " --seed " +
          std::to_string(seed);
  if (settings.bias) text += " --bias " + std::to_string(*settings.bias);
  return text + settings.steering.repeated() + ")";
}

}  // namespace

int cross(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = read_command_line(argc, argv, settings)) return *status;
  const char* in = argv[optind];
  const char* out = argv[optind + 1];
  if (const std::optional<int> status = refuse_terminal_output(out)) return *status;
  const std::optional<int> seed_used = settings.seed ? settings.seed : random_seed();
  if (!seed_used) return kTrouble;

  Dump dump;
  if (!read_checked(in, dump)) return kFault;
  Dump mate_dump;
  if (settings.mate_file != nullptr && !read_checked(settings.mate_file, mate_dump)) return kFault;
  const Bank& mates = settings.mate_file != nullptr ? mate_dump.bank : dump.bank;
  // Without --strength the children stay as crossed.
  cross_range(dump.bank, dump.bank[*settings.model], mates[*settings.mate], *settings.start, *settings.end,
              *seed_used, settings.bias.value_or(kEvenBias), settings.steering.steering(0));
  pack_bank(dump.bank, dump.image);
  return write_output(out, dump.image, summary_of(settings, *seed_used));
}

}  // namespace cli
