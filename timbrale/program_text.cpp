#include "timbrale/program_text.h"

#include <cstdio>
#include <string_view>

#include "platform/localname.h"
#include "timbrale/generator.h"
#include "timbrale/genes.h"

namespace {

constexpr int kBytesPerRow = 10;

// "12  effect1  " and the like: the number in two columns, the label in eight.
std::string line_start(int number, const std::string& label) {
  char start[32];
  std::snprintf(start, sizeof start, "%2d  %-8s ", number, label.c_str());
  return start;
}

std::string value_at(ProgramView program, int y) {
  return std::to_string(y) + "=" + std::to_string(program[y]);
}

bool type_known(int type) {
  return type >= 0 && type < kEffectTypes;
}

std::string effect_text(ProgramView program, const Gene& gene) {
  const int type = program[gene.first_byte];
  std::string drawn;
  std::string copied;
  for (int k = 0; k < kEffectParameters; ++k) {
    std::string& to = draws_effect_parameter(type, gene.parameters + k) ? drawn : copied;
    to += " " + value_at(program, gene.parameters + k);
  }
  std::string text = "type " + std::to_string(type);
  if (!type_known(type)) text += " unknown";
  if (!drawn.empty()) text += "  drawn" + drawn;
  if (!copied.empty()) text += "  copied" + copied;
  return text;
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

bool is_other_byte(int y) {
  return y >= kNameBytes && !gene_of_byte(y);
}

}  // namespace

std::string program_name_text(ProgramView program) {
  std::string name = platform::cp437_for_display(
      std::string_view(reinterpret_cast<const char*>(program.data()), kNameBytes));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string numbered_name(int number, ProgramView program) {
  const std::string name = program_name_text(program);
  return std::to_string(number) + (name.empty() ? "" : " " + name);
}

std::string replaced_programs(const std::vector<int>& numbers, const Bank& bank, const std::string& file) {
  constexpr std::size_t kMostNamed = 5;
  const std::size_t named = numbers.size() <= kMostNamed ? numbers.size() : kMostNamed - 1;
  std::string text;
  for (std::size_t at = 0; at < named; ++at)
    text += (at == 0                    ? ""
             : at + 1 == numbers.size() ? " and "
                                        : ", ") +
            numbered_name(numbers[at], ProgramView(bank[numbers[at]]));
  if (named < numbers.size()) text += " and " + std::to_string(numbers.size() - named) + " more";
  return text + " of " + file;
}

std::vector<std::string> show_lines(int number, ProgramView program) {
  std::vector<std::string> lines;
  lines.push_back(line_start(number, "name") + program_name_text(program));
  for (const Gene& gene : genes()) {
    const std::string value =
        gene.kind == GeneKind::Effect ? effect_text(program, gene) : value_at(program, gene.first_byte);
    lines.push_back(line_start(number, gene.name) + value);
  }
  std::string row;
  int in_row = 0;
  for (int y = 0; y < kProgramBytes; ++y) {
    if (!is_other_byte(y)) continue;
    row += (in_row == 0 ? "" : " ") + value_at(program, y);
    if (++in_row == kBytesPerRow) {
      lines.push_back(line_start(number, "bytes") + row);
      row.clear();
      in_row = 0;
    }
  }
  if (in_row > 0) lines.push_back(line_start(number, "bytes") + row);
  return lines;
}

std::string diff_line(int number, ProgramView a, ProgramView b) {
  int count[kByteGroups] = {};
  for (int y = 0; y < kProgramBytes; ++y)
    if (a[y] != b[y]) ++count[static_cast<int>(byte_group(y))];
  std::string what;
  for (int g = 0; g < kByteGroups; ++g) {
    if (count[g] == 0) continue;
    if (!what.empty()) what += ", ";
    what += std::string(byte_group_name(static_cast<ByteGroup>(g))) + " " + std::to_string(count[g]);
  }
  if (what.empty()) return what;
  std::string names = program_name_text(a);
  if (names_differ(a, b)) names += " -> " + program_name_text(b);
  char start[8];
  std::snprintf(start, sizeof start, "%2d  ", number);
  return start + names + ": " + what;
}

std::vector<std::string> diff_value_lines(int number, ProgramView a, ProgramView b) {
  std::vector<std::string> lines;
  if (names_differ(a, b))
    lines.push_back(line_start(number, "name") + program_name_text(a) + " -> " + program_name_text(b));
  for (int g = 0; g < kGenes; ++g) {
    if (!gene_differs(a, b, g)) continue;
    const Gene& gene = genes()[g];
    const std::string change =
        gene.kind == GeneKind::Effect
            ? effect_values(a, gene) + " -> " + effect_values(b, gene)
            : std::to_string(a[gene.first_byte]) + " -> " + std::to_string(b[gene.first_byte]);
    lines.push_back(line_start(number, gene.name) + change);
  }
  for (int y = 0; y < kProgramBytes; ++y)
    if (is_other_byte(y) && a[y] != b[y])
      lines.push_back(line_start(number, "byte " + std::to_string(y)) + std::to_string(a[y]) + " -> " +
                      std::to_string(b[y]));
  return lines;
}
