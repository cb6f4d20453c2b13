// timbrale show FILE N [N...]: programs by value, one gene a line (see
// timbrale/program_text.h), a blank line between programs.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/program_text.h"

namespace cli {

namespace {

// The program numbers after FILE, or the fault of the first that is bad.
Result<std::vector<int>> read_numbers(int argc, char* argv[]) {
  std::vector<int> numbers;
  for (int i = optind + 1; i < argc; ++i) {
    const Result<int> number = program_operand("show", argv[i]);
    if (!number) return number.fault();
    numbers.push_back(*number);
  }
  return numbers;
}

}  // namespace

int show(int argc, char* argv[]) {
  if (const std::optional<int> status = ended_early(read_command_line(
          argc, argv, Operands{2, kAnyNumber, "a FILE and the numbers of its programs to show"})))
    return *status;
  const Result<std::vector<int>> numbers = read_numbers(argc, argv);
  if (!numbers) return report(numbers.fault());
  if (const Status none = no_terminal({argv[optind]}); !none) return report(none.fault());
  Dump dump;
  if (const Status read = read_checked(argv[optind], dump); !read) return report(read.fault());
  for (std::size_t i = 0; i < numbers->size(); ++i) {
    const int p = (*numbers)[i];
    if (i > 0) std::printf("\n");
    for (const std::string& line : show_lines(p, dump.bank[p])) std::printf("%s\n", line.c_str());
  }
  return kDone;
}

}  // namespace cli
