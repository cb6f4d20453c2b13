// timbrale diff [--values] A B: the programs that differ between two dump
// files, one a line, with the groups of bytes that differ and how many of
// each:
//   12  Warm Pad 1: effect types 2, first effect 5, tone 9
//   40  Bells -> Bell Pad: name 4
// or, with --values, each gene and byte that differs with its old and new
// values (see timbrale/program_text.h); and a last line "header: N bytes
// differ" when the six header bytes do. Status as diff(1): 0 the same,
// 1 different, 2 trouble: a file that is missing or fails its checks is
// never reported as "different".
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/program_text.h"

namespace cli {

namespace {

int header_differences(const Dump& a, const Dump& b) {
  int count = 0;
  for (int i = 0; i < kHeaderBytes; ++i)
    if (a.image[i] != b.image[i]) ++count;
  return count;
}

// The lines of program p that differ: diff's one, or --values' several.
std::vector<std::string> program_lines(bool values, int p, const Dump& a, const Dump& b) {
  if (values) return diff_value_lines(p, a.bank[p], b.bank[p]);
  const std::string line = diff_line(p, a.bank[p], b.bank[p]);
  if (line.empty()) return {};
  return {line};
}

// The command line: --values, --help and two files. The status to end with
// when the command is not to run.
std::optional<int> read_command_line(int argc, char* argv[], bool& values) {
  static const option kOptions[] = {
      {"values", no_argument, nullptr, 'v'}, {"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    if (c == 'h') return command_help(argv[0]);
    if (c == 'v') {
      values = true;
      continue;
    }
    return option_error(c, argv, kOptions);
  }
  if (const std::optional<int> status = operands_error(argc, argv, 2, "two files, A and B")) return status;
  return one_standard_input({argv[optind], argv[optind + 1]});
}

}  // namespace

int diff(int argc, char* argv[]) {
  bool values = false;
  if (const std::optional<int> status = read_command_line(argc, argv, values)) return *status;
  Dump a;
  Dump b;
  if (!read_checked(argv[optind], a) || !read_checked(argv[optind + 1], b)) return kTrouble;

  bool differ = false;
  for (int p = 0; p < kPrograms; ++p) {
    for (const std::string& line : program_lines(values, p, a, b)) {
      differ = true;
      std::printf("%s\n", line.c_str());
    }
  }
  if (const int header = header_differences(a, b); header > 0) {
    differ = true;
    std::printf("header: %d %s\n", header, header == 1 ? "byte differs" : "bytes differ");
  }
  return differ ? kFault : kDone;
}

}  // namespace cli
