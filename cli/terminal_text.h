// Text for the terminal: the columns it takes, the width lines keep to,
// and text broken between words to a width. Every line the commands print
// on standard error goes through tell, and the lines of receive, send and
// evolve on standard output through put_lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

// The width the lines on stream keep to: its terminal's, or 80 when stream
// is not a terminal.
int line_width(std::FILE* stream = stderr);

// The columns text takes on the terminal, in the locale; a byte that is
// not text in it counts as one column.
int columns_of(const std::string& text);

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

// words in lines of at most width columns, a blank between two words on a
// line, each line ended with a line end. A word longer than a line's room
// (width less the indent) is broken where the line ends. The one word
// wrap: tell() and --help (help_text.h) both break their lines with it.
std::string wrap_words(const std::vector<std::string>& words, int width, const Hanging& start = {});

// text broken between words into lines that keep within a terminal of
// `columns` columns: its last column stays free, since a line as wide as
// the terminal leaves the cursor past its end, where some terminals begin
// the next line before the line end does.
std::string lines_within(const std::string& text, int columns, const Hanging& start = {});

// text written to stream in lines within its width (line_width).
void put_lines(std::FILE* stream, const std::string& text, const Hanging& start = {});

// A line on standard error (an error, a prompt, what to do): on a terminal
// broken between words to its width; into a file or a pipe one line, so
// that grep finds a name in it whole.
void tell(const std::string& text);

}  // namespace cli
