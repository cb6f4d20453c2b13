// timbrale show FILE N[-M]...: programs by value (N, or N to M), one gene a line (see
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

struct Settings {
  const char* file = nullptr;
  std::vector<int> numbers;
};

constexpr OperandTable kOperands({Operand<Settings>::text<&Settings::file>("FILE"),
                                  Operand<Settings>::program_ranges<&Settings::numbers>("N[-M]...")},
                                 "a FILE and the numbers of its programs to show");

}  // namespace

OptionsText show_usage() {
  return line_text(OptionTable<Settings, 0>(), kOperands);
}

// Works in stages, each ending the command with its own status: the command line, the terminal
// check, the reading of the file. No program is printed until the whole file has been read, so a
// bad file gives no partial listing.
int show(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_command_line(argc, argv, kOperands, settings)))
    return *status;
  if (const Status none = no_terminal({settings.file}); !none) return report(none.fault());
  Dump dump;
  if (const Status read = read_checked(settings.file, dump); !read) return report(read.fault());
  // Programs come out in the order numbers holds them, and a number held twice is printed twice.
  for (std::size_t i = 0; i < settings.numbers.size(); ++i) {
    const int p = settings.numbers[i];
    // The separator goes before each program but the first: 5 and 7 give one blank line between
    // them and none at either end.
    if (i > 0) std::printf("\n");
    for (const std::string& line : show_lines(p, dump.bank[p])) std::printf("%s\n", line.c_str());
  }
  return kDone;
}

}  // namespace cli
