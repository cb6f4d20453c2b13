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
  if (const std::optional<int> status = ended_early(
          read_command_line(argc, argv, exactly(4, "a program N, its NAME and two files, IN and OUT"))))
    return *status;
  const Result<int> number = program_operand("rename", argv[optind]);
  if (!number) return report(number.fault());
  const char* name = argv[optind + 1];
  if (const Status named = check_name(name); !named)
    return report(usage_fault("rename: NAME '" + shown_name(name) + "': " + named.error()));
  const char* in = argv[optind + 2];
  const char* out = argv[optind + 3];
  if (const Status none = no_terminal({in}, out); !none) return report(none.fault());

  const auto dump = std::make_unique<Dump>();
  if (const Status read = read_checked(in, *dump); !read) return report(read.fault());
  const std::string summary = "renamed program " + std::to_string(*number) + " (" +
                              shown_program_name(dump->bank[*number]) + ") to " + shell_word(name);
  rename_program(dump->bank, *number, name);
  pack_bank(dump->bank, dump->image);
  return report(write_output(out, dump->image, summary));
}

}  // namespace cli
