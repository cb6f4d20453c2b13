// Text in lines of a width: the columns it takes in the locale, its words,
// and the one word wrap, through which the commands' lines on a terminal,
// --help and the output formats are all broken.
#pragma once

#include <string>
#include <vector>

// The columns text takes on the terminal, in the locale; a byte that is
// not text in it counts as one column.
int columns_of(const std::string& text);

// Items as a list in words: "a", "a and b", "a, b and c"; empty for none.
std::string listed_text(const std::vector<std::string>& items);

// The words of text, split at blanks. A run of blanks between two words
// stays in the later word, but for the one blank wrap_words puts back, so
// that a line keeps the blanks of the text (a name's two blanks); blanks
// before the first word stay with it, those after the last are dropped.
std::vector<std::string> words_of(const std::string& text);

// Where wrapped lines begin: the first after lead, each further one after
// indent blanks (a hanging indent).
struct Hanging {
  std::string lead;
  int indent = 0;
};

// What becomes of a word longer than a line's room (the width less the
// indent): broken where the line ends, as a terminal would show it anyway,
// or kept whole on a line of its own, past the width, so that a name or a
// number is never split.
enum class LongWords { Broken, Whole };

// words in lines of at most width columns, a blank between two words on a
// line, each line ended with a line end.
std::string wrap_words(const std::vector<std::string>& words, int width, const Hanging& start = {},
                       LongWords long_words = LongWords::Broken);

// The columns the lines of an output format (show, diff, a run's summary)
// keep within: those of an 80-column terminal but its last, since a line
// as wide as the terminal leaves the cursor past its end, where some
// terminals begin the next line before the line end does.
inline constexpr int kOutputColumns = 79;

// units in the lines of an output format, each line without its line end:
// within kOutputColumns, broken between units only, a unit never broken.
std::vector<std::string> output_lines(const std::vector<std::string>& units, const Hanging& start = {});
