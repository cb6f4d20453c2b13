// The program from the shell: the commands that run without a terminal.
// Nothing here touches the console or starts ncurses.
#pragma once

#include <string>

namespace cli {

// Exit statuses, as diff(1) and grep(1) use them.
enum ExitStatus : int {
  kDone = 0,     // done, or "same"
  kFault = 1,    // a fault in what was asked for (a bad file), or "different"
  kTrouble = 2,  // a usage error or trouble
};

// Runs the command named by argv[1] (or --help, --version) and returns the
// exit status.
int run(int argc, char* argv[]);

// The error line on standard error: "timbrale: FILE: what", or "timbrale:
// what" when file is empty, broken between words to the line width
// (terminal_text.h). The file name is shown with its control bytes replaced.
void fail(const std::string& file, const std::string& what);

// "timbrale: what" and "Try 'timbrale --help'." on standard error; returns
// kTrouble.
int usage_error(const std::string& what);

// A command's own --help: its usage line and its options on standard
// output; returns kDone.
int command_help(const char* name);

}  // namespace cli
