/*
 * Measures text in terminal columns and breaks it into lines. Both the measuring in columns_of and
 * the cutting in pieces_of step through a string with each_character, so they agree on where a
 * character ends and how wide it is. Text split by words_of goes to wrap_words, which puts one
 * blank between words and starts a new line when the next word does not fit. output_lines runs
 * that same wrap with long words kept whole and cuts the result at its line ends.
 */
#include "timbrale/text_lines.h"

#include <algorithm>
#include <cwchar>

namespace {

// The columns the character at text[i] takes and its length in bytes; a
// byte that is not text in the locale counts as one column.
void next_character(const std::string& text, std::size_t i, std::mbstate_t& state, int& columns,
                    std::size_t& length) {
  wchar_t wide = 0;
  const std::size_t n = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
  // Invalid bytes, a character cut off by the end of text and a zero byte all end here. Each moves
  // on by one byte, since a length of 0 would keep each_character in its loop forever.
  if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
    // A failed or partial conversion leaves the state unusable, so the next byte starts afresh.
    state = std::mbstate_t{};
    columns = 1;
    length = 1;
    return;
  }
  // wcwidth gives -1 for a control character, which would shorten the total.
  columns = std::max(0, wcwidth(wide));
  length = n;
}

// Calls each(offset, length, columns) for the characters of text in turn.
template <class Each>
void each_character(const std::string& text, Each each) {
  std::mbstate_t state{};
  for (std::size_t i = 0; i < text.size();) {
    int columns = 0;
    std::size_t length = 0;
    next_character(text, i, state, columns, length);
    each(i, length, columns);
    i += length;
  }
}

// A word longer than a line, in pieces of at most width columns.
std::vector<std::string> pieces_of(const std::string& word, int width) {
  std::vector<std::string> pieces(1);
  int used = 0;
  each_character(word, [&](std::size_t at, std::size_t length, int columns) {
    // The test on used keeps a first piece from staying empty: at width 1 a two-column character
    // gets a piece to itself.
    if (used + columns > width && used > 0) {
      pieces.emplace_back();
      used = 0;
    }
    pieces.back().append(word, at, length);
    used += columns;
  });
  return pieces;
}

}  // namespace

int columns_of(const std::string& text) {
  int total = 0;
  each_character(text, [&](std::size_t, std::size_t, int columns) { total += columns; });
  return total;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    // "a  b" gives "a" and " b", which wrap_words joins to "a  b" again.
    const std::size_t from = words.empty() ? 0 : at + 1;  // the one blank that wrap_words puts back
    words.push_back(text.substr(from, end - from));
    at = end;
  }
  return words;
}

std::string listed_text(const std::vector<std::string>& items) {
  std::string list;
  for (std::size_t at = 0; at < items.size(); ++at)
    list += (at == 0 ? "" : at + 1 == items.size() ? " and " : ", ") + items[at];
  return list;
}

std::string wrap_words(const std::vector<std::string>& words, int width, const Hanging& start,
                       LongWords long_words) {
  const int indent = std::max(start.indent, 0);
  // Leaves at least one column after the indent, so pieces_of has room to fill.
  width = std::max(width, indent + 1);
  const std::string blanks(static_cast<std::size_t>(indent), ' ');
  std::string lines;
  std::string line = start.lead;
  int used = columns_of(line);
  // The lead does not count as a word: the first word follows it with no blank added, so lead
  // brings its own spacing.
  bool empty = true;  // no word on the line yet
  const auto end_line = [&] {
    lines += line + "\n";
    line = blanks;
    used = indent;
    empty = true;
  };
  const auto put = [&](const std::string& word, int columns) {
    if (!empty) {
      line += ' ';
      ++used;
    }
    line += word;
    used += columns;
    empty = false;
  };
  for (const std::string& word : words) {
    const int columns = columns_of(word);
    // The 1 is the joining blank: at width 10 with 5 used, a word of 4 columns fits and one of 5
    // does not.
    if (!empty && used + 1 + columns > width) end_line();
    if (columns <= width - indent || long_words == LongWords::Whole) {
      put(word, columns);
      continue;
    }
    for (const std::string& piece : pieces_of(word, width - indent)) {
      // The last piece's line stays open, so the next word may follow it.
      if (!empty) end_line();
      put(piece, columns_of(piece));
    }
  }
  // With no words the lead still makes one line.
  if (!empty || lines.empty()) end_line();
  return lines;
}

std::vector<std::string> output_lines(const std::vector<std::string>& units, const Hanging& start) {
  const std::string text = wrap_words(units, kOutputColumns, start, LongWords::Whole);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // Always found, as wrap_words ends each line with one; a line end inside a unit would split it
    // here.
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}
