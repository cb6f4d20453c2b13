#include "timbrale/bank_edit.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

#include "timbrale/distance.h"

namespace {

bool is_slot(int number) {
  return number >= 0 && number < kPrograms;
}

bool is_printable_ascii(char c) {
  return c >= ' ' && c <= '~';
}

// The bytes that make the sound: all but the name.
std::string_view sound_bytes(ProgramView program) {
  return {reinterpret_cast<const char*>(program.data()) + kNameBytes, kProgramBytes - kNameBytes};
}

// The name without its trailing blanks.
std::string_view name_bytes(ProgramView program) {
  std::string_view name(reinterpret_cast<const char*>(program.data()), kNameBytes);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

// Union-find over program indices: the groups a chain of pairs joins.
class Joins {
 public:
  explicit Joins(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
  std::size_t root(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) {
    const std::size_t ra = root(a);
    const std::size_t rb = root(b);
    parent_[std::max(ra, rb)] = std::min(ra, rb);
  }

 private:
  std::vector<std::size_t> parent_;
};

// The groups of two or more that the joins made, largest first, then by
// their first members.
ProgramGroups groups_of(Joins& joins, std::size_t count) {
  std::map<std::size_t, std::vector<std::size_t>> by_root;
  for (std::size_t i = 0; i < count; ++i) by_root[joins.root(i)].push_back(i);
  ProgramGroups groups;
  for (auto& [root, members] : by_root)
    if (members.size() > 1) groups.push_back(std::move(members));
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return groups;
}

}  // namespace

void copy_programs(const Bank& source, int first, int last, Bank& target, int at) {
  if (first > last || !is_slot(first) || !is_slot(last) || !is_slot(at) || !is_slot(at + last - first)) return;
  std::memmove(target[at], source[first], static_cast<std::size_t>(last - first + 1) * kProgramBytes);
}

void put_program(Bank& target, int at, ProgramView program) {
  if (is_slot(at)) std::memcpy(target[at], program.data(), kProgramBytes);
}

void swap_programs(Bank& bank, int a, int b) {
  if (!is_slot(a) || !is_slot(b)) return;
  std::swap_ranges(bank[a], bank[a] + kProgramBytes, bank[b]);
}

Status check_name(std::string_view name) {
  // Every character before the first that is not ASCII is one byte, so the
  // byte's place is the character's.
  const auto bad = std::find_if_not(name.begin(), name.end(), is_printable_ascii);
  if (bad != name.end())
    return usage_fault("character " + std::to_string(bad - name.begin() + 1) +
                       " is not printable ASCII, all that the instrument's display shows");
  if (name.size() > static_cast<std::size_t>(kNameBytes))
    return usage_fault(std::to_string(name.size()) + " characters, and the instrument's display shows " +
                       std::to_string(kNameBytes));
  if (name.find_first_not_of(' ') == std::string_view::npos)
    return usage_fault("empty, or blanks only: the display would show no name");
  return {};
}

bool rename_program(Bank& bank, int number, std::string_view name) {
  if (!is_slot(number) || !check_name(name)) return false;
  std::memset(bank[number], ' ', kNameBytes);
  std::memcpy(bank[number], name.data(), name.size());
  return true;
}

ProgramGroups sound_groups(std::span<const ProgramView> programs, std::optional<double> within) {
  Joins joins(programs.size());
  if (within) {
    for (std::size_t a = 0; a < programs.size(); ++a)
      for (std::size_t b = a + 1; b < programs.size(); ++b)
        if (sound_distance(programs[a], programs[b]) <= *within) joins.join(a, b);
  } else {
    std::map<std::string_view, std::size_t> first_of;
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const auto [place, added] = first_of.emplace(sound_bytes(programs[i]), i);
      if (!added) joins.join(place->second, i);
    }
  }
  return groups_of(joins, programs.size());
}

ProgramGroups name_clashes(std::span<const ProgramView> programs, const ProgramGroups& sounds) {
  // Each program's sound: the group it is in, or itself alone.
  std::vector<std::size_t> sound(programs.size());
  std::iota(sound.begin(), sound.end(), 0);
  for (const std::vector<std::size_t>& group : sounds)
    for (const std::size_t member : group)
      if (member < sound.size()) sound[member] = group.front();

  Joins joins(programs.size());
  std::map<std::string_view, std::size_t> first_of;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const std::string_view name = name_bytes(programs[i]);
    if (name.empty()) continue;
    const auto [place, added] = first_of.emplace(name, i);
    if (!added) joins.join(place->second, i);
  }
  ProgramGroups clashes;
  for (std::vector<std::size_t>& group : groups_of(joins, programs.size())) {
    const bool one_sound = std::all_of(group.begin(), group.end(),
                                       [&](std::size_t i) { return sound[i] == sound[group.front()]; });
    if (!one_sound) clashes.push_back(std::move(group));
  }
  return clashes;
}
