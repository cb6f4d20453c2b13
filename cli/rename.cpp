// timbrale rename N NAME IN OUT: program N of IN gets the name NAME, and
// the bank is written to the new file OUT. A name is what the instrument's
// display shows: at most 10 printable ASCII characters, padded with blanks.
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
  int number = 0;
  const char* name = nullptr;
  const char* in = nullptr;
  const char* out = nullptr;
};

using Place = Operand<Settings>;
constexpr OperandTable kOperands({Place::program<&Settings::number>("N"),
                                  Place::text<&Settings::name>("NAME"), Place::text<&Settings::in>("IN"),
                                  Place::text<&Settings::out>("OUT")},
                                 "a program N, its NAME and two files, IN and OUT");

}  // namespace

OptionsText rename_usage() {
  OptionsText text = line_text(OptionTable<Settings, 0>(), kOperands);
  text.notes = help_paragraph("NAME: at most " + std::to_string(kNameBytes) +
                              " printable ASCII characters, all that the instrument's display shows, "
                              "padded with blanks; not empty.") +
               "\n" + pipe_paragraph();
  return text;
}

int rename_command(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_command_line(argc, argv, kOperands, settings)))
    return *status;
  const int number = settings.number;
  const char* name = settings.name;
  if (const Status named = check_name(name); !named)
    return report(usage_fault("rename: NAME '" + shown_name(name) + "': " + named.error()));
  const char* in = settings.in;
  const char* out = settings.out;
  if (const Status none = no_terminal({in}, out); !none) return report(none.fault());

  const auto dump = std::make_unique<Dump>();
  if (const Status read = read_checked(in, *dump); !read) return report(read.fault());
  const std::string summary = "renamed program " + std::to_string(number) + " (" +
                              shown_program_name(dump->bank[number]) + ") to " + shell_word(name);
  rename_program(dump->bank, number, name);
  pack_bank(dump->bank, dump->image);
  return report(write_output(out, dump->image, summary_of_run(summary)));
}

}  // namespace cli
