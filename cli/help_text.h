// The layout of --help: usage lines, lists of options or commands with
// their texts in one column, and sentences, broken between words by code to
// keep within 80 columns.
#pragma once

#include <string>
#include <vector>

#include "timbrale/text_lines.h"

namespace cli {

// A line of --help keeps within 80 columns as every output format does.
constexpr int kHelpWidth = kOutputColumns;

// A usage line: lead ("Usage: timbrale "), then usage ("generate --model M
// [--start A] ... IN OUT"); further lines begin under what follows the
// command's name. A bracketed group, and an option with its value, stay on
// one line.
std::string usage_lines(const std::string& lead, const std::string& usage);

// One entry of a list in --help: what is listed ("--model M", "-h, --help",
// "generate") and what it is.
struct HelpLine {
  std::string name;
  std::string text;
};

// The entries, each indented by two blanks, their texts beginning in one
// column: three blanks after the longest name, or two where that would pass
// column 20. A text too long for its line goes on under itself.
std::string help_lines(const std::vector<HelpLine>& lines);

// What --help shows of a command's options: on its usage line, and listed.
struct OptionsText {
  std::string usage;  // "--model M [--start A]"
  std::string help;   // the lines of help_lines()
  std::string notes;  // what the command's own --help says after its options: its operands, its prompt
};

// A sentence broken between words to the help's width.
std::string help_paragraph(const std::string& text);

// The paragraph of an edit that reads IN and writes OUT: either may be -,
// so that edits chain in one pipe, and an example of such a pipe.
std::string pipe_paragraph();

}  // namespace cli
