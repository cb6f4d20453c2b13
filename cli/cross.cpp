// timbrale cross: programs A to B of IN become children of M and N, each
// gene whole from one of them (or the mate's changes from C joined to M's,
// and a third parent T's too, or halfway between them), and are written
// with the rest of IN to the new file OUT. A cross that could only write
// the model again is refused, and one that draws nothing says that its
// children are one and repeats no seed.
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
  std::optional<int> bias;   // kEvenBias when not given
  std::optional<int> merge;  // the program both parents vary: the mate's changes from it joined
  bool blend = false;        // halfway between the parents instead
  std::optional<int> third;  // a merge's third parent, of IN: its changes from C joined too
  std::optional<int> seed;   // from the system when not given
  const char* in = nullptr;
  const char* out = nullptr;
};

using Row = Option<Settings>;

constexpr OptionTable kOptions({
    Row::number<&Settings::model>("model", "M", kProgramNumbers,
                                  "the first parent, {range}: its name and bytes outside genes")
        .required()
        .repeated(Summary::Run),
    Row::number<&Settings::mate>("mate", "N", kProgramNumbers, "the second parent, {range}")
        .required()
        .repeated(Summary::Run),
    Row::file<&Settings::mate_file>("mate-file", "FILE",
                                    "take the second parent from this dump file (default: IN)")
        .repeated(Summary::Run),
    Row::number<&Settings::start>("start", "A", kProgramNumbers,
                                  "the first child, {range}, with neither parent from A to B")
        .required()
        .repeated(Summary::Run),
    Row::number<&Settings::end>("end", "B", kProgramNumbers, "the last child, A to {high}")
        .required()
        .repeated(Summary::Run),
    Row::number<&Settings::bias>("bias", "P", {0, 100},
                                 "percent chance of each gene from the mate (default {default})")
        .defaulting(kEvenBias)
        .excluding("blend")
        .repeated(Summary::Steering),
    Row::number<&Settings::merge>("merge", "C", kProgramNumbers,
                                  "{range}: the genes the mate changed from C join the model's")
        .excluding("bias")
        .repeated(Summary::Steering),
    Row::flag<&Settings::blend>("blend", "each tone and each effect of one type halfway to the mate")
        .excluding("merge")
        .repeated(Summary::Steering),
    Row::number<&Settings::third>("third", "T", kProgramNumbers,
                                  "with --merge, {range}: the genes a third parent T changed from C join too")
        .only_with("merge")
        .repeated(Summary::Steering),
    Row::number<&Settings::strength>("strength", "W", kStrengths,
                                     "{range}: mutate each child as generate does (default: no)")
        .repeated(Summary::Steering),
    Row::number<&Settings::nudge>("nudge", "W", kStrengths, "{range}: nudge each child as generate does")
        .excluding("strength")
        .repeated(Summary::Steering),
    draw_from_row<Settings>(),
    draw_file_row<Settings>(),
    Row::genes<&Settings::keep>("keep", "GENES", "genes always from the model").repeated(Summary::Steering),
    names_row<Settings>("name each child by the model and its own number"),
    run_seed_row<Settings>(),
});

constexpr OperandTable kOperands = in_and_out<Settings>();

// The fault when the range holds a parent: the children would replace it.
Status parent_outside(const char* option, int program, int first, int last) {
  if (program < first || program > last) return {};
  return usage_fault(std::string(option) + " " + std::to_string(program) + " lies in --start " +
                     std::to_string(first) + " --end " + std::to_string(last) +
                     ": the children would replace it");
}

// The fault when the third parent is C, the model or the mate (of IN): its
// changes from C would join nothing.
Status third_another(const Settings& settings) {
  const int third = *settings.third;
  const char* role = third == *settings.merge ? "--merge's program"
                     : third == *settings.model ? "the model"
                     : third == *settings.mate && settings.mate_file == nullptr ? "the mate"
                                                                              : nullptr;
  if (role == nullptr) return {};
  return usage_fault("--third " + std::to_string(third) + " is " + role +
                     ": a third parent joins nothing unless it is another program");
}

// Why a cross that draws nothing made the model again.
std::string why_the_model(const Settings& settings) {
  if (settings.merge)
    return "--merge " + std::to_string(*settings.merge) + " joins the genes the mate" +
           (settings.third ? " or the third" : "") + " changed from program " + std::to_string(*settings.merge) +
           " where the model did not, and there are none";
  if (settings.blend) return "--blend moves the free genes halfway to the mate's, and none is far enough to move";
  if (settings.bias.value_or(kEvenBias) == 0) return "--bias 0 takes no gene from the mate";
  return "the mate's free genes are the model's";
}

// What draws nothing in a cross that draws nothing.
std::string undrawn(const Settings& settings) {
  const std::string kind = settings.merge ? "--merge"
                           : settings.blend ? "--blend"
                                            : "--bias " + std::to_string(settings.bias.value_or(kEvenBias));
  return kind + " without --strength or --nudge";
}

// The ranges and parents, once the options are read.
Status check_settings(const Settings& settings) {
  const int first = *settings.start;
  const int last = *settings.end;
  if (const Status range = check_range(first, last); !range) return range;
  if (const Status model = parent_outside("--model", *settings.model, first, last); !model) return model;
  if (settings.merge)
    if (const Status merge = parent_outside("--merge", *settings.merge, first, last); !merge) return merge;
  if (settings.third) {
    if (const Status third = parent_outside("--third", *settings.third, first, last); !third) return third;
    if (const Status another = third_another(settings); !another) return another;
  }
  if (const Status free = some_gene_free(settings.keep.genes, "child"); !free) return free;
  if (const Status drawn = check_sources_drawn(settings, settings.steering(0),
                                               "needs --strength or --nudge: a cross alone draws no genes");
      !drawn)
    return drawn;
  if (settings.mate_file != nullptr) return {};
  if (*settings.model == *settings.mate)
    return usage_fault("--model and --mate are both program " + std::to_string(*settings.model) +
                       " of IN: a cross needs two programs");
  return parent_outside("--mate", *settings.mate, first, last);
}

Result<Asked> read_settings(int argc, char* argv[], Settings& settings) {
  const Result<Asked> asked = read_command_line(argc, argv, kOptions, kOperands, settings);
  if (!asked || *asked == Asked::Help) return asked;
  if (const Status checked = check_settings(settings); !checked) return checked.fault();
  return Asked::Run;
}

}  // namespace

OptionsText cross_usage() {
  return line_text(kOptions, kOperands);
}

int cross(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_settings(argc, argv, settings))) return *status;
  const char* in = settings.in;
  const char* out = settings.out;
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
  Crossing crossing{.kind = Crossing::Kind::Genes, .bias = settings.bias.value_or(kEvenBias)};
  if (settings.merge) {
    crossing.kind = Crossing::Kind::Merge;
    std::copy(dump.bank[*settings.merge], dump.bank[*settings.merge] + kProgramBytes, crossing.base.begin());
    if (settings.third) crossing.third = copy_of(dump.bank[*settings.third]);
  }
  if (settings.blend) crossing.kind = Crossing::Kind::Blend;
  const int first = *settings.start;
  const int last = *settings.end;
  cross_range(dump.bank, dump.bank[*settings.model], mates[*settings.mate], first, last, *settings.seed, crossing,
              steering);
  const bool draws = run_draws(steering, &crossing);
  if (!draws) {
    if (const Status differs = check_differs(dump.bank[first], dump.bank[*settings.model], *settings.model,
                                             why_the_model(settings), "child");
        !differs)
      return report(differs.fault());
    settings.seed.reset();  // not repeated: it changes nothing
  }
  pack_bank(dump.bank, dump.image);
  const std::string summary = "crossed programs " + std::to_string(first) + " to " + std::to_string(last) +
                              " from model " + std::to_string(*settings.model) + " and mate " +
                              std::to_string(*settings.mate) +
                              (settings.seed ? " with seed " + std::to_string(*settings.seed) : "") + " (" +
                              kOptions.summary_of(settings) + ")";
  if (const Status written = write_output(out, dump.image, summary); !written) return report(written.fault());
  if (!draws) tell_one_program(first, last, steering.numbered, undrawn(settings));
  return kDone;
}

}  // namespace cli
