// timbrale swap A B IN OUT: programs A and B of IN change places, and the
// bank is written to the new file OUT.
#include <memory>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/bank_edit.h"

namespace cli {

namespace {

struct Settings {
  int a = 0;
  int b = 0;
  const char* in = nullptr;
  const char* out = nullptr;
};

using Place = Operand<Settings>;
// The rows stand in the order of the command line, A B IN OUT, and each names the Settings field
// it fills.
constexpr OperandTable kOperands({Place::program<&Settings::a>("A"), Place::program<&Settings::b>("B"),
                                  Place::text<&Settings::in>("IN"), Place::text<&Settings::out>("OUT")},
                                 "two programs, A and B, and two files, IN and OUT");

}  // namespace

OptionsText swap_usage() {
  OptionsText text = line_text(OptionTable<Settings, 0>(), kOperands);
  text.notes = pipe_paragraph();
  return text;
}

int swap_command(int argc, char* argv[]) {
  Settings settings;
  // A status here means that the command line already settled the run, and the command returns it
  // without touching a file.
  if (const std::optional<int> status = ended_early(read_command_line(argc, argv, kOperands, settings)))
    return *status;
  const int a = settings.a;
  const int b = settings.b;
  // Refused before any file is read, as is a terminal below.
  if (a == b) return report(usage_fault("swap: A and B are both program " + std::to_string(a)));
  const char* in = settings.in;
  const char* out = settings.out;
  if (const Status none = no_terminal({in}, out); !none) return report(none.fault());

  const auto dump = std::make_unique<Dump>();
  if (const Status read = read_checked(in, *dump); !read) return report(read.fault());
  // Built before the swap, while each number still goes with its old name; afterwards bank[a]
  // holds the program that came from b.
  const std::string summary = "swapped programs " + std::to_string(a) + " (" +
                              shown_program_name(dump->bank[a]) + ") and " + std::to_string(b) + " (" +
                              shown_program_name(dump->bank[b]) + ")";
  swap_programs(dump->bank, a, b);
  // The swap changes only the bank, while write_output takes the image, so the bank must be packed
  // back or OUT would get the old order.
  pack_bank(dump->bank, dump->image);
  return report(write_output(out, dump->image, summary_of_run(summary)));
}

}  // namespace cli
