// timbrale generate: one generation run, as the set-up screen makes it,
// from IN into the new file OUT, with the clock reading S; steered toward
// the model at strengths below 100, or nudged around the model's values;
// with --retype, from the model with its effects of type T (their
// parameters at the middle, or at the quarters by turns), unchanged but for
// a nudge. The range is always given, so that no run replaces the whole
// bank unasked; one that holds the model says so. A run that could only
// write the model again is refused, and one that draws nothing says that
// its programs are one and repeats no seed.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/steering.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/generator.h"
#include "timbrale/variation.h"

namespace cli {

namespace {

struct Settings : SteeringOptions {
  std::optional<int> model;
  std::optional<int> start;
  std::optional<int> end;
  std::optional<int> seed;    // from the system when not given
  std::optional<int> retype;  // the effect type the model's effects take first
  std::optional<RetypeSettings> settings;  // where the retyped effects' parameters lie
  const char* in = nullptr;
  const char* out = nullptr;
};

// The words --settings takes.
constexpr Word<RetypeSettings> kSettingsWords[] = {{"middle", RetypeSettings::Middle},
                                                   {"low", RetypeSettings::LowFirst},
                                                   {"high", RetypeSettings::HighFirst}};

using Row = Option<Settings>;

constexpr const char* kWhyRange = "it replaces programs A to B, and only those";

constexpr OptionTable kOptions({
    Row::number<&Settings::model>("model", "M", kProgramNumbers, "the model program, {range}")
        .required()
        .repeated(Summary::Run),
    Row::number<&Settings::start>("start", "A", kProgramNumbers, "the first program to replace, {range}")
        .required(kWhyRange)
        .repeated(Summary::Run),
    Row::number<&Settings::end>("end", "B", kProgramNumbers,
                                "the last, A to {high} (--start 0 --end 99: the whole bank)")
        .required(kWhyRange)
        .repeated(Summary::Run),
    Row::number<&Settings::strength>("strength", "W", kStrengths,
                                     "{low} (near the model) to {high} (the full run, the default)")
        .repeated(Summary::Steering),
    Row::number<&Settings::nudge>("nudge", "W", kStrengths,
                                  "{range}: vary around the model's values, as evolve does")
        .excluding("strength")
        .repeated(Summary::Steering),
    Row::number<&Settings::retype>("retype", "T", {0, kEffectTypes - 1},
                                   "{range}: effects of type T at plain settings, as evolve tries")
        .excluding("strength")
        .repeated(Summary::Steering),
    Row::word<&Settings::settings, kSettingsWords>("settings", "WHERE",
                                                   "with --retype: parameters at the middle (default), or by "
                                                   "turns a quarter and three quarters up, low or high first")
        .only_with("retype")
        .repeated(Summary::Steering),
    draw_from_row<Settings>(),
    draw_file_row<Settings>(),
    Row::genes<&Settings::keep>(
        "keep", "GENES",
        "genes kept from the model, comma-separated, of: effect1, effect2, tone1 to tone16, effects, tone")
        .repeated(Summary::Steering),
    names_row<Settings>("name each program by the model and its own number"),
    run_seed_row<Settings>(),
});

constexpr OperandTable kOperands = in_and_out<Settings>();

// The steering of the run but for the programs its genes are drawn from:
// a retype stays as it is but for a nudge.
Steering steering_of(const Settings& settings) {
  Steering steering = settings.steering(settings.retype ? 0 : kFullStrength);
  steering.retype = settings.retype.value_or(-1);
  steering.retype_settings = settings.settings.value_or(RetypeSettings::Middle);
  return steering;
}

// The command line into settings, its range checked.
Result<Asked> read_settings(int argc, char* argv[], Settings& settings) {
  const Result<Asked> asked = read_command_line(argc, argv, kOptions, kOperands, settings);
  if (!asked || *asked == Asked::Help) return asked;
  if (const Status range = check_range(*settings.start, *settings.end); !range) return range.fault();
  if (const Status free = some_gene_free(settings.keep.genes, "program"); !free) return free.fault();
  if (const Status drawn = check_sources_drawn(settings, steering_of(settings),
                                               "with --retype needs --nudge: a retype alone draws no genes");
      !drawn)
    return drawn.fault();
  return Asked::Run;
}

// Why a retype without a nudge made the model again.
std::string why_the_model(const Settings& settings) {
  const std::string retype = "--retype " + std::to_string(*settings.retype) + " without --nudge changes only the effects";
  bool effects_kept = true;
  for (int g = 0; g < kGenes; ++g)
    if (genes()[g].kind == GeneKind::Effect && !settings.keep.genes[g]) effects_kept = false;
  if (effects_kept) return retype + ", and --keep keeps both";
  return retype + ", and the model's free ones are of type " + std::to_string(*settings.retype) +
         " at those settings already";
}

// The notice after a run whose range holds the model: its program is one
// of those replaced.
void tell_model_replaced(int model, int first, int last) {
  if (model < first || model > last) return;
  fail("", "--model " + std::to_string(model) + " lies in --start " + std::to_string(first) + " --end " +
               std::to_string(last) + ": program " + std::to_string(model) + " is replaced too");
}

}  // namespace

OptionsText generate_usage() {
  return line_text(kOptions, kOperands);
}

int generate(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_settings(argc, argv, settings))) return *status;
  const char* in = settings.in;
  const char* out = settings.out;
  if (const Status started = start_run({in, settings.draw_file}, out, settings.seed); !started)
    return report(started.fault());

  Dump dump;
  if (const Status read = read_checked(in, dump); !read) return report(read.fault());
  const int model = *settings.model;
  const int first = *settings.start;
  const int last = *settings.end;
  const Result<std::vector<Program>> sources = read_sources(settings, dump.bank, std::array{model});
  if (!sources) return report(sources.fault());
  Steering steering = steering_of(settings);
  steering.sources = *sources;
  const Program model_program = copy_of(dump.bank[model]);
  generate_range(dump.bank, model, first, last, *settings.seed, steering);
  const bool draws = run_draws(steering);
  if (!draws) {
    if (const Status differs = check_differs(dump.bank[first], model_program, model, why_the_model(settings), "program");
        !differs)
      return report(differs.fault());
    settings.seed.reset();  // not repeated: it changes nothing
  }
  pack_bank(dump.bank, dump.image);
  const std::string summary = "generated programs " + std::to_string(first) + " to " + std::to_string(last) +
                              " from model " + std::to_string(model) +
                              (settings.seed ? " with seed " + std::to_string(*settings.seed) : "") + " (" +
                              kOptions.summary_of(settings) + ")";
  if (const Status written = write_output(out, dump.image, summary); !written) return report(written.fault());
  if (!draws) tell_one_program(first, last, steering.numbered, "--retype without --nudge");
  tell_model_replaced(model, first, last);
  return kDone;
}

}  // namespace cli
