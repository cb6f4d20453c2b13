// The program from the shell: the commands that run without a terminal.
// Nothing here touches the console or starts ncurses.
#pragma once

#include <string>

#include "timbrale/fault.h"

namespace cli {

// Exit statuses: done, and the status of a command that has said a read,
// a write or a send that failed as it went (exit_status, timbrale/fault.h,
// gives each kind of fault its status; report ends with it).
enum ExitStatus : int {
  kDone = 0,
  kFault = exit_status(FaultKind::Input),  // 1: as a bad file or port, a failed write or send
};

// Runs the command named by argv[1] (or --help, --version) and returns the
// exit status.
int run(int argc, char* argv[]);

// A fault about a file: its text "FILE: what", the name shown with its
// control bytes replaced.
Fault file_fault(const std::string& file, const std::string& what, FaultKind kind = FaultKind::Input);

// The fault's line on standard error, "timbrale: " and its text, broken
// between words only on a terminal (tell, terminal_text.h); after a usage
// fault, "Try 'timbrale CMD --help'." too, of the command being run ("Try
// 'timbrale --help'." before one is found).
void say(const Fault& fault);
// The fault said, and the status its kind ends a command with.
int report(const Fault& fault);
// 0 when done, else the fault said and its status.
int report(const Status& done);

// An error line of a command that goes on, or that ends with a status of
// its own: "timbrale: FILE: what", or "timbrale: what" when file is empty.
void fail(const std::string& file, const std::string& what);

// A command's own --help: its usage line and its options on standard
// output; returns kDone.
int command_help(const char* name);

}  // namespace cli
