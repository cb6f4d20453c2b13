// The one word wrap, as the commands' lines go through it: text broken
// between words for a terminal of some columns, after a lead, with a
// hanging indent, in a UTF-8 locale. The first bytes choose the columns,
// the indent and the lead's length; the rest is the lead, then the text.
// No line may reach the terminal's last column, a word that fits a line is
// never split, the words come out whole and in order, each line begun as
// it must be, and a line is ended only where the next word does not fit.
#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/terminal_text.h"
#include "fuzz/check.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    FUZZ_CHECK(end != std::string::npos, "the last line has no line end");
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Walks the lines through the words: each line holds whole words that fit,
// a blank apart, or a piece of a word too long for any line, which begins
// the line; a line ends early only before a word that would not fit.
FUZZ_ORACLE void check_lines(const std::vector<std::string>& lines, const std::vector<std::string>& words,
                             int width, const Hanging& start) {
  const int room = width - start.indent;
  const std::string blanks(static_cast<std::size_t>(start.indent), ' ');
  std::size_t w = 0;
  std::size_t piece = 0;  // bytes of words[w] already on earlier lines
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::string& line = lines[l];
    FUZZ_CHECK(columns_of(line) <= width,
               "line " + std::to_string(l) + " is wider than " + std::to_string(width) + ": '" + line + "'");
    const std::string& begin = l == 0 ? start.lead : blanks;
    FUZZ_CHECK(line.starts_with(begin),
               "line " + std::to_string(l) + " does not begin with its lead or indent");
    std::string_view rest = std::string_view(line).substr(begin.size());
    bool first = true;
    while (!rest.empty()) {
      FUZZ_CHECK(w < words.size(), "text after the last word: '" + std::string(rest) + "'");
      if (!first) {
        FUZZ_CHECK(rest.front() == ' ', "words not a blank apart on line " + std::to_string(l));
        rest.remove_prefix(1);
      }
      const std::string& word = words[w];
      if (columns_of(word) <= room) {
        FUZZ_CHECK(rest.starts_with(word), "the word '" + word + "' that fits is not whole on line " +
                                               std::to_string(l) + ": '" + line + "'");
        rest.remove_prefix(word.size());
        ++w;
      } else {
        FUZZ_CHECK(first, "a piece of the long word '" + word + "' does not begin its line");
        const std::string_view left = std::string_view(word).substr(piece);
        if (rest.starts_with(left)) {
          rest.remove_prefix(left.size());
          piece = 0;
          ++w;
        } else {
          FUZZ_CHECK(left.starts_with(rest) && !rest.empty(), "not the next piece of '" + word + "'");
          piece += rest.size();
          rest = {};
        }
      }
      first = false;
    }
    // A line ended before a whole word that would have fitted after it.
    if (l + 1 < lines.size() && w < words.size() && piece == 0 && !first && columns_of(words[w]) <= room)
      FUZZ_CHECK(columns_of(line) + 1 + columns_of(words[w]) > width,
                 "line " + std::to_string(l) + " ended where '" + words[w] + "' fitted");
  }
  FUZZ_CHECK(w == words.size() && piece == 0, "the words do not all come out");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool utf8 = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  (void)utf8;
  if (size < 3) return 0;
  // A line has room for two columns at least, the widest character.
  const int columns = 4 + data[0] % 120;
  const int indent = data[1] % (columns - 2);
  const std::size_t lead_bytes = std::min<std::size_t>(data[2] % (indent + 1), size - 3);
  const std::string lead(reinterpret_cast<const char*>(data + 3), lead_bytes);
  // The commands' texts are one paragraph each: no line ends in them.
  std::string text(reinterpret_cast<const char*>(data + 3 + lead_bytes), size - 3 - lead_bytes);
  std::replace(text.begin(), text.end(), '\n', ' ');
  // The lead is a label within the indent, as the two columns of help make it.
  if (!std::all_of(lead.begin(), lead.end(), [](char c) { return c >= ' ' && c <= '~'; })) return 0;
  const Hanging start{.lead = lead, .indent = indent};
  const std::string wrapped = cli::lines_within(text, columns, start);
  check_lines(lines_of(wrapped), words_of(text), std::max(columns - 1, indent + 1), start);
  return 0;
}
