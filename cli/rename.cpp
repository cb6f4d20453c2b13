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

int rename_command(int argc, char* argv[]) {
  if (const std::optional<int> status =
          read_command_line(argc, argv, exactly(4, "a program N, its NAME and two files, IN and OUT")))
    return *status;
  const std::optional<int> number = program_operand("rename", argv[optind]);
  if (!number) return kTrouble;
  const char* name = argv[optind + 1];
  if (const std::optional<std::string> why = name_error(name))
    return usage_error("rename: NAME '" + shown_name(name) + "': " + *why);
  const char* in = argv[optind + 2];
  const char* out = argv[optind + 3];
  if (const std::optional<int> status = terminal_error({in}, out)) return *status;

  const auto dump = std::make_unique<Dump>();
  if (!read_checked(in, *dump)) return kFault;
  const std::string summary = "renamed program " + std::to_string(*number) + " (" +
                              shown_program_name(dump->bank[*number]) + ") to " + shell_word(name);
  rename_program(dump->bank, *number, name);
  pack_bank(dump->bank, dump->image);
  return write_output(out, dump->image, summary);
}

}  // namespace cli
