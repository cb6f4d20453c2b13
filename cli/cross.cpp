// timbrale cross --model M --mate N [--mate-file FILE] --start A --end B
// [--bias P | --merge C | --blend] [--third T] [--strength W | --nudge W]
// [--draw-from SET] [--draw-file FILE] [--keep GENES] [--names numbered]
// [--seed S] IN OUT: programs A to B of IN become children of M and N, each
// gene whole from one of them (or the mate's changes from C joined to M's,
// and a third parent T's too, or halfway between them), and are written
// with the rest of IN to the new file OUT.
#include <algorithm>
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
#include "timbrale/variation.h"

namespace cli {

namespace {

struct Settings : SteeringOptions {
  std::optional<int> model;
  std::optional<int> mate;
  const char* mate_file = nullptr;  // N from IN when not given
  std::optional<int> start;
  std::optional<int> end;
  std::optional<int> bias;   // 50 when not given
  std::optional<int> merge;  // the program both parents vary: the mate's changes from it joined
  bool blend = false;        // halfway between the parents instead
  std::optional<int> third;  // a merge's third parent, of IN: its changes from C joined too
  std::optional<int> seed;   // from the system when not given
};

using Row = Option<Settings>;

constexpr OptionTable kOptions({
    Row::number<&Settings::model>("model", "M", kProgramNumbers,
                                  "the first parent, 0 to 99: its name and bytes outside genes")
        .required()
        .repeated(Summary::Run),
    Row::number<&Settings::mate>("mate", "N", kProgramNumbers, "the second parent, 0 to 99")
        .required()
        .repeated(Summary::Run),
    Row::file<&Settings::mate_file>("mate-file", "FILE",
                                    "take the second parent from this dump file (default: IN)")
        .repeated(Summary::Run),
    Row::number<&Settings::start>("start", "A", kProgramNumbers,
                                  "the first child, 0 to 99, with neither parent from A to B")
        .required()
        .repeated(Summary::Run),
    Row::number<&Settings::end>("end", "B", kProgramNumbers, "the last child, A to 99")
        .required()
        .repeated(Summary::Run),
    Row::number<&Settings::bias>("bias", "P", {0, 100},
                                 "percent chance of each gene from the mate (default 50)")
        .excluding("blend")
        .repeated(Summary::Steering),
    Row::number<&Settings::merge>("merge", "C", kProgramNumbers,
                                  "0 to 99: the genes the mate changed from C join the model's")
        .excluding("bias")
        .repeated(Summary::Steering),
    Row::flag<&Settings::blend>("blend", "each tone and each effect of one type halfway to the mate")
        .excluding("merge")
        .repeated(Summary::Steering),
    Row::number<&Settings::third>("third", "T", kProgramNumbers,
                                  "with --merge, 0 to 99: the genes a third parent T changed from C join too")
        .only_with("merge")
        .repeated(Summary::Steering),
    Row::number<&Settings::strength>("strength", "W", kStrengths,
                                     "1 to 100: mutate each child as generate does (default: no)")
        .repeated(Summary::Steering),
    Row::number<&Settings::nudge>("nudge", "W", kStrengths, "1 to 100: nudge each child as generate does")
        .excluding("strength")
        .repeated(Summary::Steering),
    draw_from_row<Settings>(),
    draw_file_row<Settings>(),
    Row::genes<&Settings::keep>("keep", "GENES", "genes always from the model").repeated(Summary::Steering),
    Row::text<&Settings::names>("names", "numbered", kNameWords,
                                "name each child by the model and its own number")
        .repeated(Summary::Steering),
    run_seed_row<Settings>(),
});

// The fault when the range holds a parent: the children would replace it.
Status parent_outside(const char* option, int program, int first, int last) {
  if (program < first || program > last) return {};
  return usage_fault(std::string(option) + " " + std::to_string(program) + " lies in --start " +
                     std::to_string(first) + " --end " + std::to_string(last) +
                     ": the children would replace it");
}

// The ranges and parents, once the options are read.
Status check_settings(const Settings& settings) {
  const int first = *settings.start;
  const int last = *settings.end;
  if (const Status range = check_range(first, last); !range) return range;
  if (const Status model = parent_outside("--model", *settings.model, first, last); !model) return model;
  if (settings.third)
    if (const Status third = parent_outside("--third", *settings.third, first, last); !third) return third;
  if (settings.mate_file != nullptr) return {};
  if (*settings.model == *settings.mate)
    return usage_fault("--model and --mate are both program " + std::to_string(*settings.model) +
                       " of IN: a cross needs two programs");
  return parent_outside("--mate", *settings.mate, first, last);
}

Result<Asked> read_settings(int argc, char* argv[], Settings& settings) {
  const Result<Asked> asked =
      read_command_line(argc, argv, kOptions, exactly(2, "two files, IN and OUT"), settings);
  if (!asked || *asked == Asked::Help) return asked;
  if (const Status checked = check_settings(settings); !checked) return checked.fault();
  return Asked::Run;
}

}  // namespace

OptionsText cross_options() {
  return kOptions.text();
}

int cross(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_settings(argc, argv, settings))) return *status;
  const char* in = argv[optind];
  const char* out = argv[optind + 1];
  if (const Status started = start_run({in, settings.mate_file, settings.draw_file}, out, settings.seed);
      !started)
    return report(started.fault());

  Dump dump;
  if (const Status read = read_checked(in, dump); !read) return report(read.fault());
  Dump mate_dump;
  if (settings.mate_file != nullptr)
    if (const Status read = read_checked(settings.mate_file, mate_dump); !read) return report(read.fault());
  const Bank& mates = settings.mate_file != nullptr ? mate_dump.bank : dump.bank;
  const Result<std::vector<Program>> sources = read_sources(settings, dump.bank, std::array{*settings.model});
  if (!sources) return report(sources.fault());
  // Without --strength or --nudge the children stay as crossed.
  Steering steering = settings.steering(0);
  steering.sources = *sources;
  Crossing crossing{Crossing::Kind::Genes, settings.bias.value_or(kEvenBias)};
  if (settings.merge) {
    crossing.kind = Crossing::Kind::Merge;
    std::copy(dump.bank[*settings.merge], dump.bank[*settings.merge] + kProgramBytes, crossing.base.begin());
    if (settings.third) crossing.third = copy_of(dump.bank[*settings.third]);
  }
  if (settings.blend) crossing.kind = Crossing::Kind::Blend;
  cross_range(dump.bank, dump.bank[*settings.model], mates[*settings.mate], *settings.start, *settings.end,
              *settings.seed, crossing, steering);
  pack_bank(dump.bank, dump.image);
  const std::string summary =
      "crossed programs " + std::to_string(*settings.start) + " to " + std::to_string(*settings.end) +
      " from model " + std::to_string(*settings.model) + " and mate " + std::to_string(*settings.mate) +
      " with seed " + std::to_string(*settings.seed) + " (" + kOptions.summary_of(settings) + ")";
  return report(write_output(out, dump.image, summary));
}

}  // namespace cli
