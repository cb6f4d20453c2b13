// dups' grouping: programs made from the input (a few bytes of each
// changed from one program, so that many sound alike), grouped by sound,
// exactly or within a distance, and by shared names. The groups are
// apart, of two or more, their members in order, the largest first; two
// programs are in one group exactly when they sound the same, or, within a
// distance, when a chain of programs each near enough to the next joins
// them, whatever the order the programs come in. A name clash is a name
// that programs of more than one sound share.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "timbrale/bank.h"
#include "timbrale/bank_edit.h"
#include "timbrale/distance.h"

namespace {

constexpr std::size_t kMostPrograms = 40;

// The group each program is in, or -1.
FUZZ_ORACLE std::vector<int> group_of(const ProgramGroups& groups, std::size_t count) {
  std::vector<int> of(count, -1);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    FUZZ_CHECK(groups[g].size() >= 2, "a group of one");
    FUZZ_CHECK(std::is_sorted(groups[g].begin(), groups[g].end()), "a group's members out of order");
    if (g > 0)
      FUZZ_CHECK(groups[g - 1].size() > groups[g].size() ||
                     (groups[g - 1].size() == groups[g].size() && groups[g - 1].front() < groups[g].front()),
                 "groups out of order");
    for (const std::size_t member : groups[g]) {
      FUZZ_CHECK(member < count, "a member past the programs");
      FUZZ_CHECK(of[member] == -1, "program " + std::to_string(member) + " in two groups");
      of[member] = static_cast<int>(g);
    }
  }
  return of;
}

bool same_sound(ProgramView a, ProgramView b) {
  return std::equal(a.begin() + kNameBytes, a.end(), b.begin() + kNameBytes);
}

// The programs each joined to the next by a chain of programs each within
// `within` of the next: the same number for each of one chain.
FUZZ_ORACLE std::vector<std::size_t> chains(std::span<const ProgramView> programs, double within) {
  constexpr std::size_t kNone = ~std::size_t{0};
  std::vector<std::size_t> chain(programs.size(), kNone);
  for (std::size_t a = 0; a < programs.size(); ++a) {
    if (chain[a] != kNone) continue;
    chain[a] = a;
    std::vector<std::size_t> todo{a};
    while (!todo.empty()) {
      const std::size_t at = todo.back();
      todo.pop_back();
      for (std::size_t next = 0; next < programs.size(); ++next)
        if (chain[next] == kNone && sound_distance(programs[at], programs[next]) <= within) {
          chain[next] = a;
          todo.push_back(next);
        }
    }
  }
  return chain;
}

FUZZ_ORACLE void check_sounds(std::span<const ProgramView> programs, const ProgramGroups& groups,
                              std::optional<double> within) {
  const std::vector<int> of = group_of(groups, programs.size());
  const std::vector<std::size_t> chain = within ? chains(programs, *within) : std::vector<std::size_t>();
  for (std::size_t a = 0; a < programs.size(); ++a)
    for (std::size_t b = a + 1; b < programs.size(); ++b) {
      const double there = sound_distance(programs[a], programs[b]);
      FUZZ_CHECK(there == sound_distance(programs[b], programs[a]), "the distance is not symmetric");
      const bool together = of[a] != -1 && of[a] == of[b];
      const bool alike = within ? chain[a] == chain[b] : same_sound(programs[a], programs[b]);
      FUZZ_CHECK(together == alike, std::to_string(a) + " and " + std::to_string(b) +
                                        (together ? " grouped apart from their sound" : " not grouped"));
    }
}

// The groups of programs given in the reverse order, in the first order.
FUZZ_ORACLE void check_reversed(std::span<const ProgramView> programs, const ProgramGroups& groups,
                                std::optional<double> within) {
  std::vector<ProgramView> reversed(programs.rbegin(), programs.rend());
  const ProgramGroups back = sound_groups(reversed, within);
  const std::vector<int> of = group_of(groups, programs.size());
  const std::vector<int> back_of = group_of(back, programs.size());
  const std::size_t last = programs.size() - 1;
  for (std::size_t a = 0; a < programs.size(); ++a)
    for (std::size_t b = a + 1; b < programs.size(); ++b)
      FUZZ_CHECK((of[a] != -1 && of[a] == of[b]) ==
                     (back_of[last - a] != -1 && back_of[last - a] == back_of[last - b]),
                 std::to_string(a) + " and " + std::to_string(b) + " grouped otherwise in the other order");
}

std::string_view trimmed_name(ProgramView program) {
  std::string_view name(reinterpret_cast<const char*>(program.data()), kNameBytes);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

FUZZ_ORACLE void check_clashes(std::span<const ProgramView> programs, const ProgramGroups& sounds) {
  const ProgramGroups clashes = name_clashes(programs, sounds);
  const std::vector<int> sound_of = group_of(sounds, programs.size());
  const std::vector<int> clash_of = group_of(clashes, programs.size());
  const auto one_sound = [&](std::size_t a, std::size_t b) {
    return a == b || (sound_of[a] != -1 && sound_of[a] == sound_of[b]);
  };
  for (std::size_t a = 0; a < programs.size(); ++a) {
    const std::string_view name = trimmed_name(programs[a]);
    // Whether programs of this name are of more than one sound.
    bool sounds_apart = false;
    for (std::size_t b = 0; b < programs.size(); ++b) {
      if (trimmed_name(programs[b]) != name) continue;
      FUZZ_CHECK(name.empty() || clash_of[a] == clash_of[b], "programs of one name in two clashes");
      for (std::size_t c = 0; c < programs.size(); ++c)
        sounds_apart = sounds_apart || (trimmed_name(programs[c]) == name && !one_sound(b, c));
    }
    const bool clashing = !name.empty() && sounds_apart;
    FUZZ_CHECK((clash_of[a] != -1) == clashing, "program " + std::to_string(a) + " '" + std::string(name) +
                                                    (clashing ? "' clashes unsaid" : "' said to clash"));
  }
}

}  // namespace

// Bytes: the number of programs, the distance (its low bit: exact), then
// for each program a name (one of four) and three changes of a byte at a
// place and to a value of few choices.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t count = std::min<std::size_t>(2 + data[0] % (kMostPrograms - 1), (size - 2) / 7);
  if (count < 2) return 0;
  const std::optional<double> within =
      (data[1] & 1) != 0 ? std::nullopt : std::optional<double>((data[1] >> 1) * 0.25);
  static const char* const kNames[] = {"Pad", "Pad   ", "Bell", "          "};
  std::vector<Program> made(count);
  const std::uint8_t* at = data + 2;
  for (Program& program : made) {
    for (int y = 0; y < kProgramBytes; ++y)
      program[static_cast<std::size_t>(y)] = static_cast<std::int8_t>(y % 50);
    std::memset(program.data(), ' ', kNameBytes);
    const char* name = kNames[*at++ % 4];
    std::memcpy(program.data(), name, std::strlen(name));
    for (int change = 0; change < 3; ++change, at += 2)
      program[static_cast<std::size_t>(kNameBytes + at[0] % (kProgramBytes - kNameBytes))] =
          static_cast<std::int8_t>(at[1] % 4);
  }
  std::vector<ProgramView> programs;
  for (const Program& program : made) programs.emplace_back(program);
  const ProgramGroups groups = sound_groups(programs, within);
  check_sounds(programs, groups, within);
  check_reversed(programs, groups, within);
  check_clashes(programs, groups);
  return 0;
}
