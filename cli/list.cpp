// timbrale list FILE: checks a dump file and prints its 100 program names,
// one a line: the number in two columns, two blanks, the name.
#include <cstdio>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/support.h"

namespace cli {

int list(int argc, char* argv[]) {
  if (const std::optional<int> status = read_command_line(argc, argv, exactly(1, "a FILE to list")))
    return *status;
  const char* path = argv[optind];
  Dump dump;
  if (!read_checked(path, dump)) return kFault;
  for (int p = 0; p < kPrograms; ++p) std::printf("%2d  %s\n", p, shown_program_name(dump.bank[p]).c_str());
  return kDone;
}

}  // namespace cli
