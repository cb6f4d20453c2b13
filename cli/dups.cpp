// timbrale dups: the programs that sound the same across the files given,
// one group a line, "FILE:N NAME" for each member with a tab between
// members, the largest groups first. Without --within the same sound is
// every byte but the name; with it, programs joined by a chain of programs
// each within D of the next by the sound's distance (timbrale/distance.h).
// --names adds, after a blank line, the programs of one name whose sounds
// differ. A file named twice is read once. Status 0 whether or not any are
// found.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/bank_edit.h"

namespace cli {

namespace {

struct Settings {
  std::optional<int> within;
  bool names = false;
  std::vector<const char*> files;
};

using Row = Option<Settings>;

constexpr OptionTable kOptions({
    Row::number<&Settings::within>("within", "D", {0, 99999},
                                   "programs within D of each other, {range} (default: equal)"),
    Row::flag<&Settings::names>("names", "then, after a blank line, names shared by different sounds"),
});

constexpr OperandTable kOperands({Operand<Settings>::texts<&Settings::files>("FILE...")}, "a FILE to search");

// A program of one of the files.
struct Member {
  const char* path;
  int number;
  ProgramView program;
};

// The programs of the files given, each file once, or the fault of one
// that cannot be read.
Result<std::vector<Member>> read_members(const std::vector<const char*>& paths, DumpFiles& files) {
  std::vector<Member> members;
  std::vector<const Dump*> seen;
  for (const char* path : paths) {
    const Result<const Dump*> dump = files.read(path);
    if (!dump) return dump.fault();
    if (std::find(seen.begin(), seen.end(), *dump) != seen.end()) continue;
    seen.push_back(*dump);
    for (int p = 0; p < kPrograms; ++p) members.push_back({path, p, (*dump)->bank[p]});
  }
  return members;
}

void print_groups(const ProgramGroups& groups, const std::vector<Member>& members) {
  for (const std::vector<std::size_t>& group : groups) {
    std::string line;
    for (const std::size_t i : group) {
      const Member& member = members[i];
      const std::string name = shown_program_name(member.program.data());
      line += (line.empty() ? "" : "\t") + shown_name(member.path) + ":" + std::to_string(member.number) +
              (name.empty() ? "" : " " + name);
    }
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace

OptionsText dups_usage() {
  return line_text(kOptions, kOperands);
}

int dups(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status =
          ended_early(read_command_line(argc, argv, kOptions, kOperands, settings)))
    return *status;
  if (const Status none = no_terminal(settings.files); !none) return report(none.fault());
  DumpFiles files;
  const Result<std::vector<Member>> members = read_members(settings.files, files);
  if (!members) return report(members.fault());

  std::vector<ProgramView> programs;
  for (const Member& member : *members) programs.push_back(member.program);
  const std::optional<double> within =
      settings.within ? std::optional<double>(*settings.within) : std::nullopt;
  const ProgramGroups sounds = sound_groups(programs, within);
  print_groups(sounds, *members);
  if (settings.names) {
    std::printf("\n");
    print_groups(name_clashes(programs, sounds), *members);
  }
  return kDone;
}

}  // namespace cli
