#include "cli/commands.h"

namespace cli {

namespace {

// clang-format off
const Command kCommands[] = {
    {"list", list, "list FILE",
     "check a dump file and print its 100 program names"},
    {"generate", generate,
     "generate --model M [--start A] [--end B] [--strength W]\n"
     "                         [--keep GENES] [--names numbered] [--seed S] IN OUT",
     "generate programs A to B from model M of IN into the new file OUT\n"
     "--model M         the model program, 0 to 99\n"
     "--start A         the first program to generate, 0 to 99 (default 0)\n"
     "--end B           the last program to generate, A to 99 (default 99)\n"
     "--strength W      1 (near the model) to 100 (the full run, the default)\n"
     "--keep GENES      genes kept from the model, comma-separated, of: effect1,\n"
     "                  effect2, tone1 to tone16, effects, tone\n"
     "--names numbered  name each program by the model and its own number\n"
     "--seed S          the run's clock value, 0 to 65535 (default: a random one)"},
    {"cross", cross,
     "cross --model M --mate N [--mate-file FILE] --start A --end B\n"
     "                      [--bias P] [--strength W] [--keep GENES]\n"
     "                      [--names numbered] [--seed S] IN OUT",
     "children of programs M and N into A to B, in the new file OUT\n"
     "--model M         the first parent, 0 to 99: its name and bytes outside genes\n"
     "--mate N          the second parent, 0 to 99\n"
     "--mate-file FILE  take the second parent from this dump file (default: IN)\n"
     "--start A         the first child, 0 to 99, with neither parent from A to B\n"
     "--end B           the last child, A to 99\n"
     "--bias P          percent chance of each gene from the mate (default 50)\n"
     "--strength W      1 to 100: mutate each child as generate does (default: no)\n"
     "--keep GENES      genes always from the model\n"
     "--names numbered  name each child by the model and its own number\n"
     "--seed S          the seed of the run, 0 to 65535 (default: a random one)"},
    {"show", show, "show FILE N [N...]",
     "print programs of a dump file by value, one gene a line"},
    {"diff", diff, "diff [--values] A B",
     "which programs of two dump files differ, and in which bytes\n"
     "--values   each gene and byte that differs, with its old and new values"},
    {"ports", ports, "ports",
     "list the MIDI ports, with the name to pass as --port"},
    {"receive", receive, "receive [--port P] [--timeout S] FILE",
     "take the instrument's dump, check it and write it to the new FILE\n"
     "--port P      from 'timbrale ports', or a device file (default: the only one)\n"
     "--timeout S   seconds to wait for the dump to begin, 1 to 86400 (default 60)"},
    {"send", send, "send [--port P] [--pace N] FILE",
     "check a dump file and send it to the instrument\n"
     "--port P      from 'timbrale ports', or a device file (default: the only one)\n"
     "--pace N      bytes a second at most, 1 to 3125 (default 3125: a MIDI cable)"},
    {"evolve", evolve_command,
     "evolve --model M [--start A] [--end B] [--strength W]\n"
     "                       [--keep GENES] [--seed S] [--port P | --offline]\n"
     "                       [--channel C] [--note K] [--velocity V] [--length MS]\n"
     "                       [--pace N] [--log FILE] IN OUT",
     "find a sound by ear: generations of candidates in programs A to B\n"
     "--model M      the program to start from, 0 to 99, outside A to B\n"
     "--start A      the first candidate's program (default 84)\n"
     "--end B        the last candidate's program (default 99)\n"
     "--strength W   a candidate's distance from its parent, 1 to 100 (default 8)\n"
     "--keep GENES   genes that never change (names as for generate --keep)\n"
     "--seed S       the seed of the session's draws, 0 to 65535 (default: random)\n"
     "--port P       from 'timbrale ports', or a device (default: the only one)\n"
     "--offline      no MIDI: nothing is sent or played\n"
     "--channel C    the MIDI channel of play, 1 to 16 (default 1)\n"
     "--note K       play sounds note K too, 0 to 127 (default: no note)\n"
     "--velocity V   the note's velocity, 1 to 127 (default 100)\n"
     "--length MS    how long the note is held, in milliseconds (default 1000)\n"
     "--pace N       bytes a second at most when sending, 1 to 3125 (default 3125)\n"
     "--log FILE     the session's command lines into the new FILE, for replay"},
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

}  // namespace cli
