/*
 * Formats programs, and the differences between two of them, as lines of text for a terminal. A
 * field is built as a line start and a list of groups, and add_field breaks it between groups when
 * it grows too wide; rows of plain bytes are short enough to be pushed directly. The bytes of a
 * program fall into three parts, the name, the genes and the others, and both the listing by value
 * and the differences by value go through them in that order. Nothing here changes a program or
 * keeps state between calls.
 */
#include "timbrale/program_text.h"

#include <cstdio>
#include <string_view>

#include "platform/localname.h"
#include "timbrale/generator.h"
#include "timbrale/genes.h"
#include "timbrale/text_lines.h"

namespace {

// Seven of the widest ("123=-128") fit a line after its start.
constexpr int kBytesPerRow = 7;

// "12 effect1  " and the like: the number in two columns, the label in eight.
std::string line_start(int number, const std::string& label) {
  // With a label of up to eight characters and a number of up to two digits, the start is 12
  // columns wide.
  char start[32];
  std::snprintf(start, sizeof start, "%2d %-8s ", number, label.c_str());
  return start;
}

// The lines of a field: its start, then its groups of values, broken
// between groups where the line would pass the width and carried on under
// the first group; a group too long for a line of its own is broken
// between its values.
void add_field(std::vector<std::string>& lines, const std::string& start, const std::vector<std::string>& groups,
               int indent) {
  // Units are the pieces that output_lines may not split: whole groups, or single words of a group
  // that is too wide.
  std::vector<std::string> units;
  for (const std::string& group : groups) {
    // The width is measured as on a continuation line: at an indent of 12, a group of up to 68
    // columns stays whole.
    if (indent + columns_of(group) <= kOutputColumns) {
      units.push_back(group);
      continue;
    }
    for (std::string& word : words_of(group)) units.push_back(std::move(word));
  }
  for (std::string& line : output_lines(units, {.lead = start, .indent = indent})) lines.push_back(std::move(line));
}

void add_field(std::vector<std::string>& lines, int number, const std::string& label,
               const std::vector<std::string>& groups) {
  // The indent is taken from the finished start, so continuation lines stay aligned even when a
  // label is longer than its column.
  const std::string start = line_start(number, label);
  add_field(lines, start, groups, columns_of(start));
}

std::string value_at(ProgramView program, int y) {
  return std::to_string(y) + "=" + std::to_string(program[y]);
}

bool type_known(int type) {
  return type >= 0 && type < kEffectTypes;
}

// "type 9", "drawn 20=8 21=1 23=77 24=5 25=1", "copied 22=119 26=0 27=0".
std::vector<std::string> effect_groups(ProgramView program, const Gene& gene) {
  const int type = program[gene.first_byte];
  std::string drawn;
  std::string copied;
  for (int k = 0; k < kEffectParameters; ++k) {
    // Each value brings its own leading blank, so the heading can be joined on directly: "drawn"
    // and " 20=8 21=1". A list that stays empty gets no heading.
    std::string& to = draws_effect_parameter(type, gene.parameters + k) ? drawn : copied;
    to += ' ';
    to += value_at(program, gene.parameters + k);
  }
  std::vector<std::string> groups = {"type " + std::to_string(type) + (type_known(type) ? "" : " unknown")};
  if (!drawn.empty()) groups.push_back("drawn" + drawn);
  if (!copied.empty()) groups.push_back("copied" + copied);
  return groups;
}

// "type 9 (8 1 119 77 5 1 0 0)": an effect's values in byte order.
std::string effect_values(ProgramView program, const Gene& gene) {
  std::string text = "type " + std::to_string(program[gene.first_byte]) + " (";
  for (int k = 0; k < kEffectParameters; ++k) {
    if (k > 0) text += ' ';
    text += std::to_string(program[gene.parameters + k]);
  }
  return text + ")";
}

// Looks at each byte of the gene, so an effect counts as different even when its type is the same
// and one parameter has changed.
bool gene_differs(ProgramView a, ProgramView b, int g) {
  const GeneBytes positions = gene_bytes(g);
  for (int k = 0; k < positions.count; ++k)
    if (a[positions.byte[k]] != b[positions.byte[k]]) return true;
  return false;
}

bool names_differ(ProgramView a, ProgramView b) {
  for (int y = 0; y < kNameBytes; ++y)
    if (a[y] != b[y]) return true;
  return false;
}

// Name bytes are excluded by position, since they are shown as text on a line of their own.
bool is_other_byte(int y) {
  return y >= kNameBytes && !gene_of_byte(y);
}

}  // namespace

std::string program_name_text(ProgramView program) {
  // Trailing blanks are cut after the conversion because control bytes have become blanks by then.
  // A name of nothing else ends up empty, which numbered_name tests for.
  std::string name = platform::cp437_for_display(
      std::string_view(reinterpret_cast<const char*>(program.data()), kNameBytes));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string numbered_name(int number, ProgramView program) {
  const std::string name = program_name_text(program);
  return std::to_string(number) + (name.empty() ? "" : " " + name);
}

// The numbers index the bank unchecked, so the caller must pass only valid programs.
std::string replaced_programs(const std::vector<int>& numbers, const Bank& bank, const std::string& file) {
  constexpr std::size_t kMostNamed = 5;
  // Giving up the fifth name makes room for the count: five programs are all named, while six
  // become four names and "2 more". "1 more" therefore never appears.
  const std::size_t named = numbers.size() <= kMostNamed ? numbers.size() : kMostNamed - 1;
  std::vector<std::string> names;
  for (std::size_t at = 0; at < named; ++at)
    names.push_back(numbered_name(numbers[at], ProgramView(bank[numbers[at]])));
  if (named < numbers.size()) names.push_back(std::to_string(numbers.size() - named) + " more");
  return listed_text(names) + " of " + file;
}

std::vector<std::string> show_lines(int number, ProgramView program) {
  std::vector<std::string> lines;
  add_field(lines, number, "name", {program_name_text(program)});
  for (const Gene& gene : genes())
    add_field(lines, number, gene.name,
              gene.kind == GeneKind::Effect ? effect_groups(program, gene)
                                            : std::vector{value_at(program, gene.first_byte)});
  std::string row;
  int in_row = 0;
  for (int y = 0; y < kProgramBytes; ++y) {
    if (!is_other_byte(y)) continue;
    if (in_row != 0) row += ' ';
    row += value_at(program, y);
    // Seven values of at most 8 columns, with 6 blanks between them and the start of 12, make 74
    // columns; an eighth could reach 83.
    if (++in_row == kBytesPerRow) {
      lines.push_back(line_start(number, "bytes") + row);
      row.clear();
      in_row = 0;
    }
  }
  // A last row with fewer than seven values is still pending after the loop.
  if (in_row > 0) lines.push_back(line_start(number, "bytes") + row);
  return lines;
}

std::vector<std::string> diff_lines(int number, ProgramView a, ProgramView b) {
  // One tally for each byte group, indexed by the group's enum value, so the loop below lists the
  // groups in enum order.
  int count[kByteGroups] = {};
  for (int y = 0; y < kProgramBytes; ++y)
    if (a[y] != b[y]) ++count[static_cast<int>(byte_group(y))];
  std::vector<std::string> groups;
  for (int g = 0; g < kByteGroups; ++g) {
    if (count[g] == 0) continue;
    // The comma is added to the previous group once another one follows, so a line broken between
    // groups ends with it and the last group has none.
    if (!groups.empty()) groups.back() += ',';
    groups.push_back(std::string(byte_group_name(static_cast<ByteGroup>(g))) + " " + std::to_string(count[g]));
  }
  std::vector<std::string> lines;
  if (groups.empty()) return lines;
  char number_start[8];
  std::snprintf(number_start, sizeof number_start, "%2d ", number);
  std::string start = number_start + program_name_text(a);
  // The stored bytes decide, not the shown text, so an arrow may stand between two names that look
  // alike.
  if (names_differ(a, b)) start += " -> " + program_name_text(b);
  // The start holds one or two names and can be long, so continuation lines are indented only past
  // the number, three columns for "12 ".
  add_field(lines, start + ": ", groups, columns_of(number_start));
  return lines;
}

std::vector<std::string> diff_value_lines(int number, ProgramView a, ProgramView b) {
  std::vector<std::string> lines;
  // The old and the new name are separate groups, so a break can fall before the arrow; the two
  // effect texts below are split the same way.
  if (names_differ(a, b)) add_field(lines, number, "name", {program_name_text(a), "-> " + program_name_text(b)});
  for (int g = 0; g < kGenes; ++g) {
    if (!gene_differs(a, b, g)) continue;
    const Gene& gene = genes()[g];
    const int y = gene.first_byte;
    add_field(lines, number, gene.name,
              gene.kind == GeneKind::Effect
                  ? std::vector{effect_values(a, gene), "-> " + effect_values(b, gene)}
                  : std::vector{std::to_string(a[y]) + " -> " + std::to_string(b[y])});
  }
  // Name and gene bytes were handled above and are skipped here, so a difference is not listed
  // twice.
  for (int y = 0; y < kProgramBytes; ++y)
    if (is_other_byte(y) && a[y] != b[y])
      lines.push_back(line_start(number, "byte " + std::to_string(y)) + std::to_string(a[y]) + " -> " +
                      std::to_string(b[y]));
  return lines;
}
