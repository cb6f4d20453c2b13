// timbrale dups: the programs that sound the same across the files given,
// "FILE:N NAME" for each member on a line of its own, a blank line between
// groups, the largest groups first. Without --within the same sound is
// every byte but the name; with it, programs joined by a chain of programs
// each within D of the next by the sound's distance (timbrale/distance.h),
// with a progress line on a terminal when the search takes a while.
// --names adds, under a line that says so, the programs of one name whose
// sounds differ. A file named twice, by any name, is read once. Status 0
// whether or not any are found.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/progress.h"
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
    Row::flag<&Settings::names>("names", "then, under a line that says so, names shared by different sounds"),
});

constexpr OperandTable kOperands({Operand<Settings>::texts<&Settings::files>("FILE...")}, "a FILE to search");

// A program of one of the files.
struct Member {
  const char* path;
  int number;
  ProgramView program;
};

// The line above the names shared by different sounds.
constexpr const char* kNamesHeading = "names shared by different sounds:";

// The programs of the files given, each file once, or the fault of one
// that cannot be read.
Result<std::vector<Member>> read_members(const std::vector<const char*>& paths, DumpFiles& files) {
  std::vector<Member> members;
  for (const char* path : paths) {
    const Result<const Dump*> dump = files.read_first(path);
    if (!dump) return dump.fault();
    if (*dump == nullptr) continue;
    for (int p = 0; p < kPrograms; ++p) members.push_back({path, p, (*dump)->bank[p]});
  }
  return members;
}

// The groups, each member on a line of its own, a blank line between
// groups.
void print_groups(const ProgramGroups& groups, const std::vector<Member>& members) {
  for (const std::vector<std::size_t>& group : groups) {
    if (&group != &groups.front()) std::printf("\n");
    for (const std::size_t i : group) {
      const Member& member = members[i];
      const std::string name = shown_program_name(member.program.data());
      const std::string line =
          shown_name(member.path) + ":" + std::to_string(member.number) + (name.empty() ? "" : " " + name);
      std::printf("%s\n", line.c_str());
    }
  }
}

// A count as the progress line takes it.
std::int32_t counted(std::size_t n) {
  return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX));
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
  // The search's progress on a terminal, once it has taken a second; the
  // bar's line is ended before the results.
  std::optional<ProgressBar> bar;
  const SearchProgress progress = [&bar](std::size_t done, std::size_t total) {
    if (!bar) bar.emplace(counted(total), ProgressStyle{.unit = "sounds", .after = std::chrono::seconds(1)});
    bar->update(counted(done));
  };
  const ProgramGroups sounds = sound_groups(programs, within, progress);
  bar.reset();
  print_groups(sounds, *members);
  if (settings.names) {
    std::printf("%s%s\n", sounds.empty() ? "" : "\n", kNamesHeading);
    print_groups(name_clashes(programs, sounds), *members);
  }
  return kDone;
}

}  // namespace cli
