#include "timbrale/bank_edit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>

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
  // The view points into the program's own bytes, so it is valid only as long as they are.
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
  // Each step also points i at its grandparent, which shortens the path for later calls.
  std::size_t root(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void join(std::size_t a, std::size_t b) {
    const std::size_t ra = root(a);
    const std::size_t rb = root(b);
    // The smaller root wins, so a group's root is its lowest index: after join(3, 5) and join(1,
    // 5) the root of all three is 1.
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
  // The map yields the groups by lowest member, and a stable sort keeps that order among groups of
  // equal size.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  return groups;
}

// The cell of the search's grid that a sketch falls in: its sums divided
// by the cell's side, and its types when a type that differs is already
// too far.
struct Cell {
  std::array<int, kSketchSums> place;
  std::array<std::int8_t, 2> types;
  bool operator==(const Cell&) const = default;
};

struct CellHash {
  std::size_t operator()(const Cell& cell) const {
    std::size_t h = 0;
    for (const int p : cell.place) h = h * 1000003u + static_cast<std::size_t>(p);
    for (const std::int8_t t : cell.types) h = h * 131u + static_cast<std::uint8_t>(t);
    return h;
  }
};

// Rounded toward minus infinity, so that each cell is `side` sums wide.
int floor_div(int a, int side) {
  return a / side - (a % side != 0 && a < 0 ? 1 : 0);
}

// The sum of the bytes is at most kProgramBytes * 128 from 0: a side
// longer than twice that puts every sketch into one cell.
constexpr double kWidestSide = 2.0 * kProgramBytes * 128;

// How far a sketch lies from a cell of the grid, at least, in its sums.
int gap_to_cell(const SoundSketch& sketch, const Cell& cell, int side) {
  int gap = 0;
  for (int j = 0; j < kSketchSums; ++j) {
    const int low = cell.place[j] * side;
    gap += std::max({0, low - sketch.sums[j], sketch.sums[j] - (low + side - 1)});
  }
  return gap;
}

// The cells next to one (-1, 0 or 1 in each place) that come after it:
// those whose first place that differs is greater.
std::vector<std::array<int, kSketchSums>> cells_after() {
  std::vector<std::array<int, kSketchSums>> offsets;
  for (int code = 0; code < 81; ++code) {
    std::array<int, kSketchSums> offset{};
    for (int j = 0, c = code; j < kSketchSums; ++j, c /= 3) offset[j] = c % 3 - 1;
    const auto first = std::find_if(offset.begin(), offset.end(), [](int o) { return o != 0; });
    if (first != offset.end() && *first > 0) offsets.push_back(offset);
  }
  return offsets;
}

// The programs of `sounds` (one of each sound) joined with every other
// within `within` by sound_distance. Two such programs differ by at most
// `within` in each sum of their sketches, so they lie in the same cell of
// a grid whose side is more than `within`, or in cells next to each other;
// below kTypeDistance their types are equal too. Only those pairs are
// looked at (but for cells too far from a sketch to hold a partner), and
// sound_distance measures only those that its bounds, the sketches' and
// sound_distance_bound, leave in, of programs not joined yet.
void join_near(std::span<const ProgramView> programs, const std::vector<std::size_t>& sounds, double within,
               Joins& joins, const SearchProgress& progress) {
  const int side = static_cast<int>(std::floor(std::min(within, kWidestSide))) + 1;
  const bool by_type = within < kTypeDistance;
  std::vector<SoundSketch> sketches;
  std::vector<Cell> cells;
  for (const std::size_t i : sounds) {
    sketches.push_back(sound_sketch(programs[i]));
    Cell cell{};
    for (int j = 0; j < kSketchSums; ++j) cell.place[j] = floor_div(sketches.back().sums[j], side);
    if (by_type) cell.types = sketches.back().types;
    cells.push_back(cell);
  }
  // The sounds cell by cell, so that a cell's sketches lie side by side.
  std::vector<std::size_t> order(sounds.size());
  std::iota(order.begin(), order.end(), 0);
  const auto cell_less = [&](std::size_t a, std::size_t b) {
    return std::tie(cells[a].place, cells[a].types, a) < std::tie(cells[b].place, cells[b].types, b);
  };
  std::sort(order.begin(), order.end(), cell_less);
  std::vector<SoundSketch> sorted;
  std::vector<std::size_t> program_of;
  std::unordered_map<Cell, std::pair<std::size_t, std::size_t>, CellHash> grid;  // first and end in sorted
  for (const std::size_t k : order) {
    ++grid.try_emplace(cells[k], sorted.size(), sorted.size()).first->second.second;
    sorted.push_back(sketches[k]);
    program_of.push_back(sounds[k]);
  }

  const auto measure = [&](std::size_t p, std::size_t q) {
    if (sketch_distance(sorted[p], sorted[q]) > within) return;
    const std::size_t a = program_of[p];
    const std::size_t b = program_of[q];
    if (joins.root(a) == joins.root(b) || sound_distance_bound(programs[a], programs[b]) > within) return;
    if (sound_distance(programs[a], programs[b]) <= within) joins.join(a, b);
  };
  const std::vector<std::array<int, kSketchSums>> after = cells_after();
  std::size_t done = 0;
  for (const auto& [cell, range] : grid) {
    for (std::size_t p = range.first; p < range.second; ++p) {
      if (progress) progress(done++, sorted.size());
      for (std::size_t q = p + 1; q < range.second; ++q) measure(p, q);
      for (const std::array<int, kSketchSums>& offset : after) {
        Cell near = cell;
        for (int j = 0; j < kSketchSums; ++j) near.place[j] += offset[j];
        if (gap_to_cell(sorted[p], near, side) > within) continue;
        const auto found = grid.find(near);
        if (found == grid.end()) continue;
        for (std::size_t q = found->second.first; q < found->second.second; ++q) measure(p, q);
      }
    }
  }
  if (progress) progress(sorted.size(), sorted.size());
}

}  // namespace

void copy_programs(const Bank& source, int first, int last, Bank& target, int at) {
  // The end of the target range is checked too: programs 10 to 19 put at 95 would reach slot 104,
  // so none are copied.
  if (first > last || !is_slot(first) || !is_slot(last) || !is_slot(at) || !is_slot(at + last - first)) return;
  // The two ranges may overlap within one bank, which memcpy does not allow.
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

ProgramGroups sound_groups(std::span<const ProgramView> programs, std::optional<double> within,
                           const SearchProgress& progress) {
  Joins joins(programs.size());
  // No two programs lie within a distance below 0 (or within no number).
  if (within && !(*within >= 0)) return {};
  // Programs equal in bytes 10 to 123 are 0 apart: the search within a
  // distance looks at one of each sound.
  std::map<std::string_view, std::size_t> first_of;
  std::vector<std::size_t> sounds;
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const auto [place, added] = first_of.emplace(sound_bytes(programs[i]), i);
    if (added)
      sounds.push_back(i);
    else
      joins.join(place->second, i);
  }
  if (within) join_near(programs, sounds, *within, joins, progress);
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
    // If sounds holds the group 0, 2 and programs 0, 2 and 5 share a name, their sounds are 0, 0
    // and 5, a clash; 0 and 2 alone would be dropped.
    const bool one_sound = std::all_of(group.begin(), group.end(),
                                       [&](std::size_t i) { return sound[i] == sound[group.front()]; });
    if (!one_sound) clashes.push_back(std::move(group));
  }
  return clashes;
}
