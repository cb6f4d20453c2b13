// timbrale diff A B: the programs that differ between two dump files, one a
// line, with the groups of bytes that differ and how many of each:
//   12  Warm Pad 1: effect types 2, first effect 5, tone 9
//   40  Bells -> Bell Pad: name 4
// and a last line "header: N bytes differ" when the six header bytes do.
// Status as diff(1): 0 the same, 1 different, 2 trouble: a file that is
// missing or fails its checks is never reported as "different".
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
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

}  // namespace

int diff(int argc, char* argv[]) {
  if (const std::optional<int> status = plain_command_line(argc, argv, 2, "two files, A and B"))
    return *status;
  Dump a;
  Dump b;
  if (!read_checked(argv[optind], a) || !read_checked(argv[optind + 1], b)) return kTrouble;

  bool differ = false;
  for (int p = 0; p < kPrograms; ++p) {
    const std::string line = diff_line(p, a.bank[p], b.bank[p]);
    if (line.empty()) continue;
    differ = true;
    std::printf("%s\n", line.c_str());
  }
  if (const int header = header_differences(a, b); header > 0) {
    differ = true;
    std::printf("header: %d %s\n", header, header == 1 ? "byte differs" : "bytes differ");
  }
  return differ ? kFault : kDone;
}

}  // namespace cli
