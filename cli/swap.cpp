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

int swap_command(int argc, char* argv[]) {
  if (const std::optional<int> status = ended_early(
          read_command_line(argc, argv, exactly(4, "two programs, A and B, and two files, IN and OUT"))))
    return *status;
  const Result<int> a = program_operand("swap", argv[optind]);
  if (!a) return report(a.fault());
  const Result<int> b = program_operand("swap", argv[optind + 1]);
  if (!b) return report(b.fault());
  if (*a == *b) return report(usage_fault("swap: A and B are both program " + std::to_string(*a)));
  const char* in = argv[optind + 2];
  const char* out = argv[optind + 3];
  if (const Status none = no_terminal({in}, out); !none) return report(none.fault());

  const auto dump = std::make_unique<Dump>();
  if (const Status read = read_checked(in, *dump); !read) return report(read.fault());
  const std::string summary = "swapped programs " + std::to_string(*a) + " (" +
                              shown_program_name(dump->bank[*a]) + ") and " + std::to_string(*b) + " (" +
                              shown_program_name(dump->bank[*b]) + ")";
  swap_programs(dump->bank, *a, *b);
  pack_bank(dump->bank, dump->image);
  return report(write_output(out, dump->image, summary));
}

}  // namespace cli
