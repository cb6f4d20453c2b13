/*
 * Ties each command's name to its function, its summary line and the function that builds its
 * usage text. The dispatcher looks a name up here and calls the row's function. The help text
 * walks the same rows, so their order is the order in which it lists the commands.
 */
#include "cli/commands.h"

namespace cli {

namespace {

// clang-format off
const Command kCommands[] = {
    {"list", list, "check a dump file and print its 100 program names", list_usage},
    {"generate", generate, "generate programs A to B from model M of IN into the new file OUT", generate_usage},
    {"cross", cross, "children of programs M and N into A to B, in the new file OUT", cross_usage},
    {"morph", morph, "programs S to E on the way from A to B, in the new file OUT", morph_usage},
    {"copy", copy_command, "programs of dump files into programs of IN, in the new file OUT", copy_usage},
    {"swap", swap_command, "programs A and B of IN change places, in the new file OUT", swap_usage},
    {"rename", rename_command, "program N of IN named NAME, in the new file OUT", rename_usage},
    {"dups", dups, "the programs of dump files that sound the same, or share a name", dups_usage},
    {"show", show, "print programs of a dump file by value, one gene a line", show_usage},
    {"diff", diff, "which programs of two dump files differ, and in which bytes", diff_usage},
    {"ports", ports, "list the MIDI ports, with the name to pass as --port", ports_usage},
    {"receive", receive, "take the instrument's dump, check it and write it to the new FILE", receive_usage},
    {"send", send, "check a dump file and send it to the instrument", send_usage},
    {"evolve", evolve_command, "find a sound by ear: generations of candidates in programs A to B", evolve_usage},
    {"stand-in", stand_in, "a pseudo-terminal standing for the instrument, to try the commands", stand_in_usage},
};
// clang-format on

}  // namespace

std::span<const Command> commands() {
  return kCommands;
}

const Command* find_command(std::string_view name) {
  // The whole name must match, so a prefix or another case finds no row. The pointer is into the
  // static table and stays good for the whole run, which lets the dispatcher keep it for later
  // error lines.
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

std::string usage_of(const Command& command) {
  const std::string line = command.line().usage;
  // An empty line gives the name alone, without a trailing space.
  return command.name + (line.empty() ? "" : " " + line);
}

}  // namespace cli
