// Text for the terminal: the columns it takes, the width lines on standard
// error keep to, and text broken between words to a width.
#pragma once

#include <string>

namespace cli {

// The width the lines on standard error keep to: the terminal's, or 80
// when standard error is not a terminal.
int line_width();

// text in lines of at most width columns, broken between words (a word
// longer than a whole line is broken where the line ends), each line ended
// with a line end.
std::string wrap_words(const std::string& text, int width);

// A message on standard error (a prompt, what to do), broken between words
// to the line width.
void tell(const std::string& text);

}  // namespace cli
