// The commands: one table, read by the dispatcher and by --help. Adding a
// command is one row in commands.cpp and one function in a file of its own,
// which declares its options as rows (options.h).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cli {

struct Command {
  const char* name;
  // argv[0] is the command's name, argv[1] on its arguments.
  int (*run)(int argc, char* argv[]);
  // What follows "timbrale" on the command's usage line, in one line:
  // --help breaks it to its width.
  const char* usage;
  // One line of what the command does.
  const char* summary;
  // Its options as --help lists them, from its rows; null: it has none.
  std::string (*options)() = nullptr;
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

std::string generate_options();
std::string cross_options();
std::string diff_options();
std::string receive_options();
std::string send_options();
std::string evolve_options();

}  // namespace cli
