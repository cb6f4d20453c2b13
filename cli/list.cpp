// timbrale list FILE [FILE...]: checks dump files and prints their 100
// program names, one a line: the number in two columns, two blanks, the
// name; with several files, each line after the file's name and a colon.
// A file that cannot be read is said so and the others are listed; a file
// named twice, by any name, is listed once; an operand that is no file but
// a program number ("list pads.syx 90") is refused before anything is
// listed.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/program_set.h"

namespace cli {

namespace {

struct Settings {
  std::vector<const char*> files;
};

constexpr OperandTable kOperands({Operand<Settings>::texts<&Settings::files>("FILE...")}, "a FILE to list");

// The usage fault of an operand that names no file and reads as programs
// ("list pads.syx 90"): list shows whole banks, show their programs. It is
// said before anything is listed.
Status no_program_numbers(const std::vector<const char*>& paths) {
  for (const char* path : paths) {
    struct stat status {};
    if (!parse_program_range(path) || stat(path, &status) == 0) continue;
    const char* bank = paths.front() == path ? "FILE" : paths.front();
    const char* programs =
        std::string_view(path).find('-') == std::string_view::npos ? "program " : "programs ";
    return usage_fault("list: no file '" + shown_name(path) + "': list prints whole banks; for " + programs +
                       path + ", 'timbrale show " + shown_name(bank) + " " + path + "'");
  }
  return {};
}

}  // namespace

OptionsText list_usage() {
  return line_text(OptionTable<Settings, 0>(), kOperands);
}

int list(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_command_line(argc, argv, kOperands, settings)))
    return *status;
  const std::vector<const char*>& paths = settings.files;
  if (const Status one = one_standard_input(paths); !one) return report(one.fault());
  if (const Status named = no_program_numbers(paths); !named) return report(named.fault());
  if (const Status none = no_terminal(paths); !none) return report(none.fault());
  int status = kDone;
  DumpFiles files;
  for (const char* path : paths) {
    // A file that cannot be read is said, and the others are listed.
    const Result<const Dump*> dump = files.read_first(path);
    if (!dump) {
      status = report(dump.fault());
      continue;
    }
    if (*dump == nullptr) continue;  // listed already, by this name or another
    const std::string prefix = paths.size() > 1 ? shown_name(path) + ":" : "";
    for (int p = 0; p < kPrograms; ++p)
      std::printf("%s%2d  %s\n", prefix.c_str(), p, shown_program_name((*dump)->bank[p]).c_str());
  }
  return status;
}

}  // namespace cli
