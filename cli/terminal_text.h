// Text for the terminal: the width lines keep to, and text broken between
// words to it (with the one word wrap, timbrale/text_lines.h). Every line
// the commands print on standard error goes through tell, and the lines of
// receive, send and evolve on standard output through put_lines.
#pragma once

#include <cstdio>
#include <string>

#include "timbrale/text_lines.h"

namespace cli {

// The width the lines on stream keep to: its terminal's, or 80 when stream
// is not a terminal.
int line_width(std::FILE* stream = stderr);

// text broken between words into lines that keep within a terminal of
// `columns` columns: its last column stays free, since a line as wide as
// the terminal leaves the cursor past its end, where some terminals begin
// the next line before the line end does.
std::string lines_within(const std::string& text, int columns, const Hanging& start = {});

// text written to stream in lines within its width (line_width): on a
// terminal a word longer than a line is broken where the terminal would
// break it; into a file or a pipe it is kept whole, as the output formats
// keep theirs (output_lines).
void put_lines(std::FILE* stream, const std::string& text, const Hanging& start = {});

// A line on standard error (an error, a prompt, what to do): on a terminal
// broken between words to its width; into a file or a pipe one line, so
// that grep finds a name in it whole.
void tell(const std::string& text);

}  // namespace cli
