// Text for the terminal: the columns it takes, the width lines on standard
// error keep to, and text broken between words to a width.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The width the lines on standard error keep to: the terminal's, or 80
// when standard error is not a terminal.
int line_width();

// The columns text takes on the terminal, in the locale; a byte that is
// not text in it counts as one column.
int columns_of(const std::string& text);

// The words of text, split at blanks.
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

// A message on standard error (a prompt, what to do), broken between words
// to the line width.
void tell(const std::string& text);

}  // namespace cli
