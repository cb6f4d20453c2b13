// The commands: one table, read by the dispatcher and by --help. Adding a
// command is one row in commands.cpp and one function in a file of its own.
#pragma once

#include <span>
#include <string_view>

namespace cli {

struct Command {
  const char* name;
  // argv[0] is the command's name, argv[1] on its arguments.
  int (*run)(int argc, char* argv[]);
  // What follows "timbrale" on the command's usage line.
  const char* usage;
  // One line of what the command does; any further lines ("\n" between
  // them) describe its options, one a line, as --help shows them.
  const char* summary;
};

std::span<const Command> commands();
// The row of that name, or nullptr.
const Command* find_command(std::string_view name);

int list(int argc, char* argv[]);
int generate(int argc, char* argv[]);
int cross(int argc, char* argv[]);
int show(int argc, char* argv[]);
int diff(int argc, char* argv[]);
int ports(int argc, char* argv[]);
int receive(int argc, char* argv[]);
int send(int argc, char* argv[]);
int evolve_command(int argc, char* argv[]);

}  // namespace cli
