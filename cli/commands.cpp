#include "cli/commands.h"

namespace cli {

namespace {

// clang-format off
const Command kCommands[] = {
    {"list", list, "FILE...", "check a dump file and print its 100 program names"},
    {"generate", generate, "IN OUT", "generate programs A to B from model M of IN into the new file OUT",
     generate_options},
    {"cross", cross, "IN OUT", "children of programs M and N into A to B, in the new file OUT", cross_options},
    {"morph", morph, "A B IN OUT", "programs S to E on the way from A to B, in the new file OUT", morph_options},
    {"copy", copy_command, "SPEC... IN OUT", "programs of dump files into programs of IN, in the new file OUT"},
    {"swap", swap_command, "A B IN OUT", "programs A and B of IN change places, in the new file OUT"},
    {"rename", rename_command, "N NAME IN OUT", "program N of IN named NAME, in the new file OUT"},
    {"dups", dups, "FILE...", "the programs of dump files that sound the same, or share a name", dups_options},
    {"show", show, "FILE N [N...]", "print programs of a dump file by value, one gene a line"},
    {"diff", diff, "A B", "which programs of two dump files differ, and in which bytes", diff_options},
    {"ports", ports, "", "list the MIDI ports, with the name to pass as --port"},
    {"receive", receive, "FILE", "take the instrument's dump, check it and write it to the new FILE",
     receive_options},
    {"send", send, "FILE", "check a dump file and send it to the instrument", send_options},
    {"evolve", evolve_command, "IN OUT", "find a sound by ear: generations of candidates in programs A to B",
     evolve_options},
    {"stand-in", stand_in, "", "a pseudo-terminal standing for the instrument, to try the commands",
     stand_in_options},
};
// clang-format on

}  // namespace

std::span<const Command> commands() {
  return kCommands;
}

const Command* find_command(std::string_view name) {
  for (const Command& command : kCommands)
    if (name == command.name) return &command;
  return nullptr;
}

std::string usage_of(const Command& command) {
  std::string usage = command.name;
  if (command.options != nullptr) usage += " " + command.options().usage;
  if (*command.operands != '\0') usage += std::string(" ") + command.operands;
  return usage;
}

}  // namespace cli
