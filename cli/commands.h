// The commands: one table, read by the dispatcher and by --help. Adding a
// command is one row in commands.cpp and one function in a file of its own,
// which declares its options and its operands as rows (options.h).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/help_text.h"

namespace cli {

struct Command {
  const char* name;
  // argv[0] is the command's name, argv[1] on its arguments.
  int (*run)(int argc, char* argv[]);
  // One line of what the command does.
  const char* summary;
  // Its options and operands on the usage line, and its options as --help
  // lists them (none: empty), from its rows.
  OptionsText (*line)();
};

std::span<const Command> commands();
// The row of that name, or nullptr.
const Command* find_command(std::string_view name);
// What follows "timbrale" on the command's usage line, in one line: its
// name, its options, its operands.
std::string usage_of(const Command& command);

int list(int argc, char* argv[]);
int generate(int argc, char* argv[]);
int cross(int argc, char* argv[]);
int copy_command(int argc, char* argv[]);
int swap_command(int argc, char* argv[]);
int rename_command(int argc, char* argv[]);
int morph(int argc, char* argv[]);
int dups(int argc, char* argv[]);
int show(int argc, char* argv[]);
int diff(int argc, char* argv[]);
int ports(int argc, char* argv[]);
int receive(int argc, char* argv[]);
int send(int argc, char* argv[]);
int evolve_command(int argc, char* argv[]);
int stand_in(int argc, char* argv[]);

OptionsText list_usage();
OptionsText generate_usage();
OptionsText cross_usage();
OptionsText morph_usage();
OptionsText copy_usage();
OptionsText swap_usage();
OptionsText rename_usage();
OptionsText dups_usage();
OptionsText show_usage();
OptionsText diff_usage();
OptionsText ports_usage();
OptionsText receive_usage();
OptionsText send_usage();
OptionsText evolve_usage();
OptionsText stand_in_usage();

}  // namespace cli
