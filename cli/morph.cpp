// timbrale morph A B --start S --end E IN OUT: programs S to E of IN
// become the sounds on the way from program A to program B (each given as
// N, of IN, or FILE:N), evenly spaced so that neither end repeats A or B,
// and are written with the rest of IN to the new file OUT. Nothing is
// drawn: the same A, B and range give the same file. A range that holds A
// or B says so.
#include <optional>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/steering.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"

namespace cli {

namespace {

struct Settings {
  std::optional<int> start;
  std::optional<int> end;
  const char* a = nullptr;  // N or FILE:N, as given
  const char* b = nullptr;
  const char* in = nullptr;
  const char* out = nullptr;
};

using Row = Option<Settings>;

constexpr const char* kWhyRange = "it replaces programs S to E, and only those";

constexpr OptionTable kOptions({
    Row::number<&Settings::start>("start", "S", kProgramNumbers, "the first program to replace, 0 to 99")
        .required(kWhyRange),
    Row::number<&Settings::end>("end", "E", kProgramNumbers, "the last, S to 99")
        .required(kWhyRange),
});

using Place = Operand<Settings>;
constexpr OperandTable kOperands({Place::text<&Settings::a>("A"), Place::text<&Settings::b>("B"),
                                  Place::text<&Settings::in>("IN"), Place::text<&Settings::out>("OUT")},
                                 "two programs, A and B, and two files, IN and OUT");

// A or B as given: program N of FILE, or of IN when FILE is empty.
struct End {
  const char* given;
  std::string file;
  int program;
};

// N or FILE:N (a FILE holding a colon is split at its last one).
Result<End> parse_end(const char* given) {
  const std::string_view text(given);
  const std::size_t colon = text.rfind(':');
  const std::string_view number = colon == std::string_view::npos ? text : text.substr(colon + 1);
  const std::optional<int> program = parse_number(number, 0, kPrograms - 1);
  if (!program || colon == 0)
    return usage_fault("morph: '" + shown_name(given) + "': not a program, N or FILE:N with N from 0 to " +
                       std::to_string(kPrograms - 1));
  return End{given, std::string(colon == std::string_view::npos ? "" : text.substr(0, colon)), *program};
}

// The file an end's program is read from.
const char* file_of(const End& end, const char* in) {
  return end.file.empty() ? in : end.file.c_str();
}

bool same_sound(ProgramView a, ProgramView b) {
  for (int g = 0; g < kGenes; ++g) {
    const GeneBytes positions = gene_bytes(g);
    for (int k = 0; k < positions.count; ++k)
      if (a[positions.byte[k]] != b[positions.byte[k]]) return false;
  }
  return true;
}

// The notice after a run whose range holds an end of IN: its program is
// one of those replaced (its sound was read first).
void tell_end_replaced(const char* which, const End& end, const char* in, int first, int last) {
  if (std::string_view(file_of(end, in)) != in || end.program < first || end.program > last) return;
  fail("", std::string(which) + " " + std::to_string(end.program) + " lies in --start " + std::to_string(first) +
               " --end " + std::to_string(last) + ": program " + std::to_string(end.program) +
               " is replaced too");
}

}  // namespace

OptionsText morph_usage() {
  return line_text(kOptions, kOperands);
}

int morph(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_command_line(argc, argv, kOptions, kOperands, settings)))
    return *status;
  const int first = *settings.start;
  const int last = *settings.end;
  if (const Status range = check_range(first, last); !range) return report(range.fault());
  const Result<End> a = parse_end(settings.a);
  if (!a) return report(a.fault());
  const Result<End> b = parse_end(settings.b);
  if (!b) return report(b.fault());
  const char* in = settings.in;
  const char* out = settings.out;
  const char* inputs[] = {in, file_of(*a, in), file_of(*b, in)};
  if (std::string_view(inputs[1]) == inputs[2] && a->program == b->program)
    return report(usage_fault("morph: A and B are both program " + std::to_string(a->program) + " of " +
                              shown_name(inputs[1]) + ": a morph needs two sounds"));
  if (const Status none = no_terminal(inputs, out); !none) return report(none.fault());

  DumpFiles files;  // a file named twice ("-" too) is read once
  const Result<const Dump*> bank = files.read(in);
  if (!bank) return report(bank.fault());
  const Result<const Dump*> from = files.read(inputs[1]);
  if (!from) return report(from.fault());
  const Result<const Dump*> to = files.read(inputs[2]);
  if (!to) return report(to.fault());
  const ProgramView a_program = (*from)->bank[a->program];
  const ProgramView b_program = (*to)->bank[b->program];
  if (same_sound(a_program, b_program))
    return report(input_fault("morph: " + shown_name(a->given) + " and " + shown_name(b->given) +
                              " are the same sound: nothing lies between them"));
  Dump made = **bank;
  morph_range(made.bank, a_program, b_program, first, last);
  pack_bank(made.bank, made.image);
  // The names kept whole, for a shell to read back.
  RunSummary summary = summary_of_run("morphed programs " + std::to_string(first) + " to " +
                                                   std::to_string(last) + " on the way from");
  summary.done.insert(summary.done.end(), {shell_word(shown_name(a->given)), "to", shell_word(shown_name(b->given))});
  if (const Status written = write_output(out, made.image, summary); !written) return report(written.fault());
  tell_end_replaced("A", *a, in, first, last);
  tell_end_replaced("B", *b, in, first, last);
  return kDone;
}

}  // namespace cli
