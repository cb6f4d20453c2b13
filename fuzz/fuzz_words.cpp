// The words a user gives the commands: copy's SPECs, sets of programs
// (--models, --draw-from), gene lists (--keep and the like) and program
// names (rename, keep). The first byte picks the reader, the rest is the
// text (SPECs one a line). What a reader takes must mean the same when it
// is written back in its plainest form and read again; a name is taken
// exactly when it is printable ASCII of at most ten characters.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cli/copy_spec.h"
#include "fuzz/check.h"
#include "timbrale/bank_edit.h"
#include "timbrale/genes.h"
#include "timbrale/program_set.h"

namespace {

// A bank whose names hold words in either case, blanks, digits, a dash,
// and a blank name.
void fill_bank(Bank& bank) {
  static const char* const kNames[] = {"Warm Pad 1", "Glass Bell", "dark pad  ", "PAD",      "Brass Sect",
                                       "          ", "Bell Pad 2", "strings",    "Pad-Lead", "Noise"};
  std::memset(bank, 0, sizeof(Bank));
  for (int p = 0; p < kPrograms; ++p) {
    std::memset(bank[p], ' ', kNameBytes);
    const char* name = kNames[p % std::size(kNames)];
    std::memcpy(bank[p], name, std::min(std::strlen(name), static_cast<std::size_t>(kNameBytes)));
  }
}

// ------------------------------------------------------------ SPECs

// A SPEC in its plainest form: "AT=FILE:N-M", without the FILE of IN and
// without -M for one program.
std::string spec_text(const cli::Spec& spec) {
  return std::to_string(spec.at) + "=" + (spec.file.empty() ? "" : spec.file + ":") +
         std::to_string(spec.first) + (spec.first == spec.last ? "" : "-" + std::to_string(spec.last));
}

FUZZ_ORACLE void check_spec(const cli::Spec& spec) {
  const std::string detail = spec_text(spec);
  FUZZ_CHECK(spec.first >= 0 && spec.first <= spec.last && spec.at >= 0 && spec.end() < kPrograms, detail);
  const Result<cli::Spec> again = cli::parse_spec(detail.c_str());
  FUZZ_CHECK(again, detail + ": refused when written back");
  FUZZ_CHECK(again->at == spec.at && again->file == spec.file && again->first == spec.first &&
                 again->last == spec.last,
             detail + " reads back as " + spec_text(*again));
}

void specs(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size() && lines.size() < 8;) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.emplace_back(text.substr(at, end - at).data(), end - at);
    at = end + 1;
  }
  std::vector<const char*> given;
  for (const std::string& line : lines) {
    given.push_back(line.c_str());  // as a command line gives it: up to a NUL
    if (const Result<cli::Spec> spec = cli::parse_spec(line.c_str())) check_spec(*spec);
  }
  const Result<std::vector<cli::Spec>> all = cli::read_specs(given);
  if (!all) return;
  FUZZ_CHECK(all->size() == given.size(), "a SPEC left out");
  for (std::size_t i = 0; i < all->size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      FUZZ_CHECK((*all)[i].at > (*all)[j].end() || (*all)[i].end() < (*all)[j].at,
                 spec_text((*all)[i]) + " overlaps " + spec_text((*all)[j]));
}

// ------------------------------------------------------------ sets of programs

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

FUZZ_ORACLE bool name_holds(const Bank& bank, int p, std::string_view word) {
  std::string name(reinterpret_cast<const char*>(bank[p]), kNameBytes);
  std::string lowered(word);
  std::transform(name.begin(), name.end(), name.begin(), lower);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
  return name.find(lowered) != std::string::npos;
}

// The set as numbers and ranges: "0-3,7".
std::string set_text(const std::vector<int>& programs) {
  std::string text;
  for (std::size_t i = 0; i < programs.size();) {
    std::size_t j = i;
    while (j + 1 < programs.size() && programs[j + 1] == programs[j] + 1) ++j;
    text += (text.empty() ? "" : ",") + std::to_string(programs[i]) +
            (j == i ? "" : "-" + std::to_string(programs[j]));
    i = j + 1;
  }
  return text;
}

FUZZ_ORACLE void program_set(std::string_view text) {
  static Bank bank;
  static const bool filled = (fill_bank(bank), true);
  (void)filled;
  const Result<ProgramSet> set = parse_program_set(text, bank);
  if (!set) return;
  const std::vector<int>& programs = set->programs;
  FUZZ_CHECK(std::is_sorted(programs.begin(), programs.end()) &&
                 std::adjacent_find(programs.begin(), programs.end()) == programs.end(),
             "not ascending, each once");
  FUZZ_CHECK(programs.empty() || (programs.front() >= 0 && programs.back() < kPrograms),
             "a program outside 0 to 99");
  FUZZ_CHECK(set->by_name == text.starts_with("name:"), std::string(text));
  if (set->by_name) {
    const std::string_view word = text.substr(5);
    for (int p = 0; p < kPrograms; ++p)
      FUZZ_CHECK(std::binary_search(programs.begin(), programs.end(), p) == name_holds(bank, p, word),
                 "program " + std::to_string(p) + " for the word '" + std::string(word) + "'");
    return;
  }
  FUZZ_CHECK(!programs.empty(), "a set of numbers that names none");
  const Result<ProgramSet> again = parse_program_set(set_text(programs), bank);
  FUZZ_CHECK(again && !again->by_name && again->programs == programs, set_text(programs));
}

// ------------------------------------------------------------ genes

FUZZ_ORACLE void gene_list(std::string_view text) {
  const Result<GeneSet> set = parse_genes(text);
  if (!set) return;
  FUZZ_CHECK(set->any(), "a list that names no gene");
  std::string names;
  for (int g = 0; g < kGenes; ++g)
    if (set->test(static_cast<std::size_t>(g)))
      names += (names.empty() ? "" : ",") + std::string(genes()[g].name);
  const Result<GeneSet> again = parse_genes(names);
  FUZZ_CHECK(again && *again == *set, names);
}

// ------------------------------------------------------------ names

FUZZ_ORACLE void name(std::string_view text) {
  const bool printable = std::all_of(text.begin(), text.end(), [](char c) { return c >= 32 && c <= 126; });
  const bool fits = text.size() <= static_cast<std::size_t>(kNameBytes);
  // A name of nothing but blanks (or none) would show no name at all.
  const bool shows = std::any_of(text.begin(), text.end(), [](char c) { return c != ' '; });
  const Status checked = check_name(text);
  FUZZ_CHECK(static_cast<bool>(checked) == (printable && fits && shows), std::string(text));
  if (!printable) {
    const auto bad = std::find_if(text.begin(), text.end(), [](char c) { return c < 32 || c > 126; });
    const std::string place = "character " + std::to_string(bad - text.begin() + 1) + " ";
    FUZZ_CHECK(checked.error().starts_with(place), checked.error());
  }
  static Bank bank;
  static Bank before;
  static const bool filled = (fill_bank(bank), true);
  (void)filled;
  std::memcpy(before, bank, sizeof(Bank));
  const int number = static_cast<int>(text.size() * 7 % kPrograms);
  FUZZ_CHECK(rename_program(bank, number, text) == static_cast<bool>(checked), "rename and check disagree");
  for (int p = 0; p < kPrograms; ++p) {
    if (p == number && checked) continue;
    FUZZ_CHECK(std::memcmp(bank[p], before[p], kProgramBytes) == 0,
               "program " + std::to_string(p) + " changed");
  }
  if (!checked) return;
  std::string padded(text);
  padded.resize(kNameBytes, ' ');
  FUZZ_CHECK(std::memcmp(bank[number], padded.data(), kNameBytes) == 0, "the name reads back otherwise");
  FUZZ_CHECK(
      std::memcmp(bank[number] + kNameBytes, before[number] + kNameBytes, kProgramBytes - kNameBytes) == 0,
      "more than the name changed");
  std::memcpy(bank, before, sizeof(Bank));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      specs(text);
      break;
    case 1:
      program_set(text);
      break;
    case 2:
      gene_list(text);
      break;
    default:
      name(text);
      break;
  }
  return 0;
}
