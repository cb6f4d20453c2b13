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

// The program numbers after FILE; the status to end with when one is bad.
std::optional<int> read_numbers(int argc, char* argv[], std::vector<int>& numbers) {
  for (int i = optind + 1; i < argc; ++i) {
    const std::optional<int> number = program_operand("show", argv[i]);
    if (!number) return kTrouble;
    numbers.push_back(*number);
  }
  return std::nullopt;
}

}  // namespace

int show(int argc, char* argv[]) {
  if (const std::optional<int> status = read_command_line(
          argc, argv, Operands{2, kAnyNumber, "a FILE and the numbers of its programs to show"}))
    return *status;
  std::vector<int> numbers;
  if (const std::optional<int> status = read_numbers(argc, argv, numbers)) return *status;
  if (const std::optional<int> status = terminal_error({argv[optind]})) return *status;
  Dump dump;
  if (!read_checked(argv[optind], dump)) return kFault;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) std::printf("\n");
    for (const std::string& line : show_lines(numbers[i], dump.bank[numbers[i]]))
      std::printf("%s\n", line.c_str());
  }
  return kDone;
}

}  // namespace cli
