#include "cli/help_text.h"

#include <algorithm>

#include "cli/terminal_text.h"

namespace cli {

namespace {

constexpr int kListIndent = 2;
constexpr int kGap = 3;          // blanks between the longest name and the texts
constexpr int kNarrowGap = 2;    // the fewest, where kGap would pass kTextColumn
constexpr int kTextColumn = 20;  // the texts begin here at the latest, unless a name is longer

// The pieces of a usage that are never broken: a bracketed group, an option
// with its value ("--model M"), any other word.
std::vector<std::string> usage_units(const std::string& usage) {
  std::vector<std::string> words;
  int depth = 0;
  std::string word;
  for (const char c : usage + " ") {
    if (c == ' ' && depth == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    word += c;
  }
  std::vector<std::string> units;
  for (const std::string& w : words) {
    const bool is_value = w.front() != '-' && w.front() != '[';
    if (is_value && !units.empty() && units.back().starts_with("--") &&
        units.back().find(' ') == std::string::npos) {
      units.back() += " " + w;
    } else {
      units.push_back(w);
    }
  }
  return units;
}

}  // namespace

std::string usage_lines(const std::string& lead, const std::string& usage) {
  const std::size_t name_end = usage.find(' ');
  if (name_end == std::string::npos) return lead + usage + "\n";
  const std::string start = lead + usage.substr(0, name_end + 1);
  return wrap_words(usage_units(usage.substr(name_end + 1)), kHelpWidth, {start, columns_of(start)});
}

std::string help_lines(const std::vector<HelpLine>& lines) {
  int longest = 0;
  for (const HelpLine& line : lines) longest = std::max(longest, columns_of(line.name));
  const int column =
      std::max(std::min(kListIndent + longest + kGap, kTextColumn), kListIndent + longest + kNarrowGap);
  std::string text;
  for (const HelpLine& line : lines) {
    std::string lead = std::string(kListIndent, ' ') + line.name;
    lead.append(static_cast<std::size_t>(column - columns_of(lead)), ' ');
    text += wrap_words(words_of(line.text), kHelpWidth, {lead, column});
  }
  return text;
}

std::string help_paragraph(const std::string& text) {
  return wrap_words(words_of(text), kHelpWidth);
}

std::string pipe_paragraph() {
  return help_paragraph(
             "IN or OUT given as - is standard input or output, so that several edits chain in "
             "one pipe:") +
         "  timbrale copy 40=pads.syx:12 bank.syx - | timbrale swap 40 41 - - |\n"
         "    timbrale rename 41 'Soft Pad' - new.syx\n";
}

}  // namespace cli
