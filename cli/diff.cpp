// timbrale diff: the programs that differ between two dump files, one a
// line (carried on where it passes 80 columns), with the groups of bytes
// that differ and how many of each:
//   12 Warm Pad 1: effect types 2, first effect 5, tone 9
//   40 Bells -> Bell Pad: name 4
// or, with --values, each gene and byte that differs with its old and new
// values (see timbrale/program_text.h); and a last line "header: N bytes
// differ" when the six header bytes do. Status as diff(1): 0 the same,
// 1 different, 2 trouble: a file that is missing or fails its checks is
// never reported as "different".
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/program_text.h"

namespace cli {

namespace {

// diff's statuses, as diff(1) has them: 2 for any trouble, a file that
// cannot be read as well as a usage fault (which ends with 2 anyway),
// since 1 means "different".
enum DiffStatus : int {
  kSame = 0,
  kDifferent = 1,
  kDiffTrouble = 2,
};

int header_differences(const Dump& a, const Dump& b) {
  int count = 0;
  for (int i = 0; i < kHeaderBytes; ++i)
    if (a.image[i] != b.image[i]) ++count;
  return count;
}

// The lines of program p that differ: diff's one, or --values' several.
std::vector<std::string> program_lines(bool values, int p, const Dump& a, const Dump& b) {
  if (values) return diff_value_lines(p, a.bank[p], b.bank[p]);
  return diff_lines(p, a.bank[p], b.bank[p]);
}

struct Settings {
  bool values = false;
  const char* a = nullptr;
  const char* b = nullptr;
};

constexpr OptionTable kOptions({
    Option<Settings>::flag<&Settings::values>("values",
                                              "each gene and byte that differs, with its old and new values"),
});

constexpr OperandTable kOperands({Operand<Settings>::text<&Settings::a>("A"),
                                  Operand<Settings>::text<&Settings::b>("B")},
                                 "two files, A and B");

// The command line: --values, --help and two files, which are not two
// standard inputs nor a terminal.
Result<Asked> read_settings(int argc, char* argv[], Settings& settings) {
  const Result<Asked> asked = read_command_line(argc, argv, kOptions, kOperands, settings);
  if (!asked || *asked == Asked::Help) return asked;
  if (const Status one = one_standard_input({settings.a, settings.b}); !one) return one.fault();
  if (const Status none = no_terminal({settings.a, settings.b}); !none) return none.fault();
  return Asked::Run;
}

}  // namespace

OptionsText diff_usage() {
  return line_text(kOptions, kOperands);
}

int diff(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_settings(argc, argv, settings))) return *status;
  Dump a;
  Dump b;
  Status read = read_checked(settings.a, a);
  if (read) read = read_checked(settings.b, b);
  if (!read) {
    say(read.fault());
    return kDiffTrouble;
  }

  bool differ = false;
  for (int p = 0; p < kPrograms; ++p) {
    for (const std::string& line : program_lines(settings.values, p, a, b)) {
      differ = true;
      std::printf("%s\n", line.c_str());
    }
  }
  if (const int header = header_differences(a, b); header > 0) {
    differ = true;
    std::printf("header: %d %s\n", header, header == 1 ? "byte differs" : "bytes differ");
  }
  // Output that cannot be written is trouble too.
  if (const Status flushed = flush_output(); !flushed) {
    say(flushed.fault());
    return kDiffTrouble;
  }
  return differ ? kDifferent : kSame;
}

}  // namespace cli
