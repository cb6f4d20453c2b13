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

// The operands are checked before IN is read: a bad program number ends with kTrouble, an
// unreadable IN with kFault.
int swap_command(int argc, char* argv[]) {
  if (const std::optional<int> status =
          read_command_line(argc, argv, exactly(4, "two programs, A and B, and two files, IN and OUT")))
    return *status;
  const std::optional<int> a = program_operand("swap", argv[optind]);
  if (!a) return kTrouble;
  const std::optional<int> b = program_operand("swap", argv[optind + 1]);
  if (!b) return kTrouble;
  if (*a == *b) return usage_error("swap: A and B are both program " + std::to_string(*a));
  const char* in = argv[optind + 2];
  const char* out = argv[optind + 3];
  if (const std::optional<int> status = terminal_error({in}, out)) return *status;

  const auto dump = std::make_unique<Dump>();
  if (!read_checked(in, *dump)) return kFault;
  // The summary is built before the swap, while bank[*a] still holds the program that was A; built
  // later, it would pair each number with the other program's name.
  const std::string summary = "swapped programs " + std::to_string(*a) + " (" +
                              shown_program_name(dump->bank[*a]) + ") and " + std::to_string(*b) + " (" +
                              shown_program_name(dump->bank[*b]) + ")";
  swap_programs(dump->bank, *a, *b);
  // The image keeps the bytes read from IN until the changed bank is packed into it, and the image
  // is what write_output gets.
  pack_bank(dump->bank, dump->image);
  return write_output(out, dump->image, summary);
}

}  // namespace cli
