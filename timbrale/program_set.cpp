/*
 * Turns a user's text into ascending program numbers without repeats. A text that starts with
 * "name:" is matched against the names stored in the bank; any other text is cut at its commas,
 * and each item is checked as a number or a range before its programs are added. The first bad
 * item ends the parse with its usage fault, so no partial set is returned.
 */
#include "timbrale/program_set.h"

#include <algorithm>
#include <cctype>

#include "timbrale/program_text.h"
#include "timbrale/words.h"

namespace {

constexpr std::string_view kByName = "name:";

// std::tolower is undefined for negative values other than EOF, and a name byte of 128 or more can
// be negative as a char.
char lower(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Whether name holds word, in any case of its ASCII letters.
bool holds(std::string_view name, std::string_view word) {
  // An empty word would be found in every name, which is why by_name refuses it beforehand.
  return std::search(name.begin(), name.end(), word.begin(), word.end(),
                     [](char a, char b) { return lower(a) == lower(b); }) != name.end();
}

Result<ProgramSet> by_name(std::string_view word, const Bank& bank) {
  if (word.empty()) return usage_fault("'name:' without a word");
  ProgramSet set{{}, true};
  for (int p = 0; p < kPrograms; ++p) {
    // The name is compared as stored, padding included and without conversion for display.
    const std::string name(reinterpret_cast<const char*>(bank[p]), kNameBytes);
    if (holds(name, word)) set.programs.push_back(p);
  }
  // A word that no name holds gives an empty set, not a fault.
  return set;
}

// "12" or "12-20" into programs.
Status add_item(std::string_view item, std::vector<int>& programs) {
  if (item.empty()) return usage_fault("an empty item");
  const Result<ProgramRange> range = program_range(item);
  if (!range) return range.fault();
  for (int p = range->first; p <= range->last; ++p) programs.push_back(p);
  return {};
}

}  // namespace

std::optional<ProgramRange> parse_program_range(std::string_view text) {
  const std::size_t dash = text.find('-');
  // Without a dash, find returns npos and this substr takes the whole text.
  const std::optional<int> first = parse_number(text.substr(0, dash), 0, kPrograms - 1);
  const std::optional<int> last =
      dash == std::string_view::npos ? first : parse_number(text.substr(dash + 1), 0, kPrograms - 1);
  if (!first || !last) return std::nullopt;
  return ProgramRange{*first, *last};
}

Result<ProgramRange> program_range(std::string_view text) {
  const std::optional<ProgramRange> range = parse_program_range(text);
  if (!range)
    return usage_fault("'" + shown_name(text) + "' is not a program or a range of programs from 0 to 99");
  // Past this check first is at most last, so the loop in add_item adds at least one program.
  if (range->first > range->last) return usage_fault("'" + shown_name(text) + "' runs backward");
  return *range;
}

Result<ProgramSet> parse_program_set(std::string_view text, const Bank& bank) {
  if (text.starts_with(kByName)) return by_name(text.substr(kByName.size()), bank);
  ProgramSet set;
  std::size_t at = 0;
  for (;;) {
    const std::size_t comma = text.find(',', at);
    // For the last item comma is npos; the count is then larger than what is left and substr stops
    // at the end. An empty text or a trailing comma arrives here as an empty item.
    if (const Status added = add_item(text.substr(at, comma - at), set.programs); !added)
      return added.fault();
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  std::sort(set.programs.begin(), set.programs.end());
  // std::unique drops only neighbouring repeats, so the sort must come first: "5,3-6" gives 5 3 4
  // 5 6, then 3 4 5 5 6, then 3 4 5 6.
  set.programs.erase(std::unique(set.programs.begin(), set.programs.end()), set.programs.end());
  return set;
}
