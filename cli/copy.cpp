// timbrale copy SPEC... IN OUT: programs of any dump files into chosen
// programs of IN, written with the rest of IN to the new file OUT. A SPEC is
// AT=[FILE:]N[-M]: program N (or N to M) of FILE (of IN without FILE:) into
// the programs from AT on; a FILE holding a colon is split at its last one.
// Every program is taken from its file as read, before any copy, so one
// SPEC may take a program that another replaces.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/copy_spec.h"
#include "cli/options.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "timbrale/bank_edit.h"
#include "timbrale/program_text.h"

namespace cli {

namespace {

// "copied 2 programs, in place of 40 Brass 1 and 41 Choir of bank.syx
// (40=pads.syx:12 41=other.syx:3)": bank is IN as read, named in.
RunSummary summary_of(const std::vector<Spec>& specs, const Bank& bank, const char* in) {
  std::vector<int> replaced;
  std::vector<std::string> given;
  for (const Spec& spec : specs) {
    for (int at = spec.at; at <= spec.end(); ++at) replaced.push_back(at);
    given.push_back(shell_word(shown_name(spec.text)));
  }
  std::sort(replaced.begin(), replaced.end());
  const std::size_t count = replaced.size();
  const std::string file = is_standard_stream(in) ? "standard input" : shown_name(in);
  return summary_of_run("copied " + std::to_string(count) + (count == 1 ? " program" : " programs") +
                            ", in place of " + replaced_programs(replaced, bank, file),
                        given);
}

struct Settings {
  std::vector<const char*> specs;
  const char* in = nullptr;
  const char* out = nullptr;
};

using Place = Operand<Settings>;
constexpr OperandTable kOperands({Place::texts<&Settings::specs>("SPEC..."), Place::text<&Settings::in>("IN"),
                                  Place::text<&Settings::out>("OUT")},
                                 "a SPEC and two files, IN and OUT");

}  // namespace

OptionsText copy_usage() {
  OptionsText text = line_text(OptionTable<Settings, 0>(), kOperands);
  text.notes = help_paragraph(
                   "A SPEC is AT=[FILE:]N[-M]: program N of FILE, or programs N to M, into the "
                   "programs from AT on; without FILE: a program of IN (40=pads.syx:12-15, "
                   "90=3). A FILE holding a colon is split at its last one. Every program is "
                   "taken as read, before any copy. The line said at the end names the "
                   "programs replaced.") +
               "\n" + pipe_paragraph();
  return text;
}

int copy_command(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_command_line(argc, argv, kOperands, settings)))
    return *status;
  const Result<std::vector<Spec>> specs = read_specs(settings.specs);
  if (!specs) return report(specs.fault());
  const char* in = settings.in;
  const char* out = settings.out;
  std::vector<const char*> inputs{in};
  for (const Spec& spec : *specs) inputs.push_back(spec.file.c_str());
  if (const Status none = no_terminal(inputs, out); !none) return report(none.fault());

  DumpFiles files;
  const Result<const Dump*> bank = files.read(in);
  if (!bank) return report(bank.fault());
  const auto made = std::make_unique<Dump>(**bank);
  for (const Spec& spec : *specs) {
    const Result<const Dump*> source = files.read(spec.file.empty() ? in : spec.file.c_str());
    if (!source) return report(source.fault());
    copy_programs((*source)->bank, spec.first, spec.last, made->bank, spec.at);
  }
  pack_bank(made->bank, made->image);
  return report(write_output(out, made->image, summary_of(*specs, (*bank)->bank, in)));
}

}  // namespace cli
