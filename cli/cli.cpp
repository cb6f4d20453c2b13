// The dispatcher: the command named by the first argument, --help and
// --version; and the program's error lines.
#include "cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/help_text.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "platform/leftover.h"

#ifndef TIMBRALE_VERSION
#define TIMBRALE_VERSION "unknown"
#endif

namespace cli {

namespace {

// The command being run, whose own --help a usage fault points to; none
// until the dispatcher has found it.
const Command* running = nullptr;

constexpr const char* kExample =
    "timbrale generate --model 3 --start 10 --end 19 --seed 4242 bank.syx new.syx";

// "unknown command 'lsit' (did you mean 'list'?)".
Fault unknown_command(std::string_view name) {
  std::vector<std::string_view> names;
  for (const Command& command : commands()) names.push_back(command.name);
  const std::string hint = did_you_mean(name, names);
  return usage_fault("unknown command '" + shown_name(name) + "'" + (hint.empty() ? "" : " (" + hint + ")"));
}

// "unknown option '--hlep' (did you mean '--help'?)": of the program's own
// options, before any command.
Fault unknown_option(std::string_view word) {
  const std::string hint = word.starts_with("--")
                               ? did_you_mean(word.substr(2, word.find('=') - 2), {"help", "version"}, "--")
                               : "";
  return usage_fault("unknown option '" + shown_name(word) + "'" + (hint.empty() ? "" : " (" + hint + ")"));
}

int help() {
  std::string text = "Usage: timbrale\n";
  for (const Command& command : commands()) text += usage_lines("       timbrale ", usage_of(command));
  text += usage_lines("       timbrale ", "--help | --version") + "\n";
  text += help_paragraph("Without arguments, timbrale is the full-screen program. The commands:");
  std::vector<HelpLine> summaries;
  for (const Command& command : commands()) summaries.push_back({command.name, command.summary});
  text += help_lines(summaries);
  text += help_paragraph("A file given as - is standard input, or standard output as OUT");
  text += help_paragraph("(a file named - is ./-).");
  for (const Command& command : commands())
    if (const std::string options = command.line().help; !options.empty())
      text += std::string("\nOptions of ") + command.name + ":\n" + options;
  text += "\nOptions:\n";
  text += help_lines({{"-h, --help", "print this help and end; after a command, that command's usage"},
                      {"--version", "print the version and end"}});
  text += std::string("\nExample:\n  ") + kExample + "\n";
  std::fputs(text.c_str(), stdout);
  return kDone;
}

int version() {
  std::printf("timbrale %s\n", TIMBRALE_VERSION);
  return kDone;
}

int dispatch(int argc, char* argv[]) {
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return help();
  if (first == "--version") return version();
  // `timbrale help` and `timbrale help CMD` as --help and `CMD --help`.
  if (first == "help" && argc == 2) return help();
  if (first == "help" && argc == 3) return command_help(argv[2]);
  if (first == "help") return report(usage_fault("help takes one command at most"));
  if (first.starts_with("-")) return report(unknown_option(first));
  const Command* command = find_command(first);
  if (command == nullptr) return report(unknown_command(first));
  running = command;
  return command->run(argc - 1, argv + 1);
}

}  // namespace

Fault file_fault(const std::string& file, const std::string& what, FaultKind kind) {
  return {kind, shown_name(file) + ": " + what};
}

void say(const Fault& fault) {
  tell("timbrale: " + fault.text);
  if (fault.kind != FaultKind::Usage) return;
  const std::string help = running == nullptr ? "--help" : std::string(running->name) + " --help";
  std::fprintf(stderr, "Try 'timbrale %s'.\n", help.c_str());
}

int report(const Fault& fault) {
  say(fault);
  return exit_status(fault.kind);
}

int report(const Status& done) {
  return done ? kDone : report(done.fault());
}

void fail(const std::string& file, const std::string& what) {
  say(file.empty() ? input_fault(what) : file_fault(file, what));
}

int command_help(const char* name) {
  const Command* command = find_command(name);
  if (command == nullptr) return report(unknown_command(name));
  std::string text = usage_lines("Usage: timbrale ", usage_of(*command)) + help_paragraph(command->summary);
  const OptionsText line = command->line();
  if (!line.help.empty()) text += "\nOptions:\n" + line.help;
  if (!line.notes.empty()) text += "\n" + line.notes;
  std::fputs(text.c_str(), stdout);
  return kDone;
}

int run(int argc, char* argv[]) {
  if (argc < 2) return report(usage_fault("no command given"));
  // A command stopped by a signal while it saves leaves no temporary file.
  platform::remove_leftover_on_signals();
  const int status = dispatch(argc, argv);
  // Results that did not reach standard output are a fault too (a full
  // disk, a closed descriptor); diff says so itself, with its own status.
  if (const Status flushed = flush_output(); !flushed) return report(flushed.fault());
  return status;
}

}  // namespace cli
