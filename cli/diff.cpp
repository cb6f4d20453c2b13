// timbrale diff A B: the programs that differ between two dump files, one a
// line, with the groups of bytes that differ and how many of each:
//   12  Warm Pad 1: effect types 2, first effect 5, tone 9
//   40  Bells -> Bell Pad: name 4
// and a last line "header: N bytes differ" when the six header bytes do.
// Status as diff(1): 0 the same, 1 different, 2 trouble: a file that is
// missing or fails its checks is never reported as "different".
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "timbrale/generator.h"

namespace cli {

namespace {

enum class Group { Name, EffectTypes, FirstEffect, SecondEffect, Tone, Other };
constexpr int kGroups = 6;

const char* const kGroupNames[kGroups] = {"name",          "effect types", "first effect",
                                          "second effect", "tone",         "other"};

// The group of byte y: the name, else by the generator's class of it.
Group group_of(int y) {
  if (y < kNameBytes) return Group::Name;
  switch (parmax[y]) {
    case kPercent:  // the sixteen randomised tone bytes
      return Group::Tone;
    case kEffectType:
      return Group::EffectTypes;
    case kFirstEffect:
      return Group::FirstEffect;
    case kSecondEffect:
      return Group::SecondEffect;
    default:
      return Group::Other;
  }
}

// "effect types 2, tone 9" for the bytes of a and b that differ; empty when none do.
std::string differences(const std::int8_t* a, const std::int8_t* b) {
  int count[kGroups] = {};
  for (int y = 0; y < kProgramBytes; ++y)
    if (a[y] != b[y]) ++count[static_cast<int>(group_of(y))];
  std::string text;
  for (int g = 0; g < kGroups; ++g) {
    if (count[g] == 0) continue;
    if (!text.empty()) text += ", ";
    text += std::string(kGroupNames[g]) + " " + std::to_string(count[g]);
  }
  return text;
}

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
    const std::string what = differences(a.bank[p], b.bank[p]);
    if (what.empty()) continue;
    differ = true;
    std::string names = shown_program_name(a.bank[p]);
    if (std::memcmp(a.bank[p], b.bank[p], kNameBytes) != 0) names += " -> " + shown_program_name(b.bank[p]);
    std::printf("%2d  %s: %s\n", p, names.c_str(), what.c_str());
  }
  if (const int header = header_differences(a, b); header > 0) {
    differ = true;
    std::printf("header: %d %s\n", header, header == 1 ? "byte differs" : "bytes differ");
  }
  return differ ? kFault : kDone;
}

}  // namespace cli
