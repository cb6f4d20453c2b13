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
#include "cli/options.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/bank_edit.h"
#include "timbrale/program_set.h"
#include "timbrale/program_text.h"

namespace cli {

namespace {

struct Spec {
  const char* text;  // as given
  int at;
  std::string file;  // empty: IN
  int first;
  int last;

  int end() const { return at + last - first; }  // the last program it fills
};

// "40" or "40 to 42".
std::string programs_text(int first, int last) {
  return std::to_string(first) + (first == last ? "" : " to " + std::to_string(last));
}

// "program 40 overlaps" or "programs 40 to 42 overlap".
std::string programs_overlap(int first, int last) {
  return (first == last ? "program " : "programs ") + programs_text(first, last) +
         (first == last ? " overlaps " : " overlap ");
}

Fault spec_fault(const char* text, const std::string& what) {
  return usage_fault("copy: '" + shown_name(text) + "': " + what);
}

// One SPEC, or the fault when it is not one.
Result<Spec> parse_spec(const char* text) {
  const std::string_view whole(text);
  const std::size_t equals = whole.find('=');
  if (equals == std::string_view::npos) return spec_fault(text, "not AT=[FILE:]N[-M]");
  const std::string_view source = whole.substr(equals + 1);
  const std::size_t colon = source.rfind(':');
  const std::string_view range = colon == std::string_view::npos ? source : source.substr(colon + 1);
  const std::optional<int> at = parse_number(whole.substr(0, equals), 0, kPrograms - 1);
  const std::optional<ProgramRange> programs = parse_program_range(range);
  if (!at || !programs)
    return spec_fault(text, "not AT=[FILE:]N[-M] with programs from 0 to " + std::to_string(kPrograms - 1));
  if (colon == 0) return spec_fault(text, "no FILE before the ':'");
  const int first = programs->first;
  const int last = programs->last;
  const Spec spec{text, *at, std::string(colon == std::string_view::npos ? "" : source.substr(0, colon)),
                  first, last};
  if (first > last)
    return spec_fault(
        text, "the programs run backward, from " + std::to_string(first) + " to " + std::to_string(last));
  if (spec.end() >= kPrograms)
    return spec_fault(text, "programs " + programs_text(first, last) + " into " + std::to_string(*at) +
                                " on would run to " + std::to_string(spec.end()) + ", past " +
                                std::to_string(kPrograms - 1));
  return spec;
}

// The fault when spec fills a program that an earlier one fills too.
Status check_overlap(const Spec& spec, const Spec& earlier) {
  if (spec.at == earlier.at)
    return spec_fault(spec.text, "program " + std::to_string(spec.at) + " is named twice, also by '" +
                                     shown_name(earlier.text) + "'");
  if (spec.at > earlier.end() || spec.end() < earlier.at) return {};
  return spec_fault(spec.text, "its " + programs_overlap(spec.at, spec.end()) +
                                   programs_text(earlier.at, earlier.end()) + " of '" +
                                   shown_name(earlier.text) + "'");
}

// The SPECs, or the fault of the first that is bad.
Result<std::vector<Spec>> read_specs(const std::vector<const char*>& given) {
  std::vector<Spec> specs;
  for (const char* text : given) {
    const Result<Spec> spec = parse_spec(text);
    if (!spec) return spec.fault();
    for (const Spec& earlier : specs)
      if (const Status apart = check_overlap(*spec, earlier); !apart) return apart.fault();
    specs.push_back(*spec);
  }
  return specs;
}

// "copied 2 programs (40=pads.syx:12 41=other.syx:3), in place of 40 Brass
// 1 and 41 Choir of bank.syx": bank is IN as read, named in.
std::string summary_of(const std::vector<Spec>& specs, const Bank& bank, const char* in) {
  std::vector<int> replaced;
  std::string given;
  for (const Spec& spec : specs) {
    for (int at = spec.at; at <= spec.end(); ++at) replaced.push_back(at);
    given += (given.empty() ? "" : " ") + shell_word(shown_name(spec.text));
  }
  std::sort(replaced.begin(), replaced.end());
  const std::size_t count = replaced.size();
  const std::string file = is_standard_stream(in) ? "standard input" : shown_name(in);
  return "copied " + std::to_string(count) + (count == 1 ? " program (" : " programs (") + given +
         "), in place of " + replaced_programs(replaced, bank, file);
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
