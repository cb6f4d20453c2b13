// timbrale ports: the MIDI ports there are, one a line: the name to pass
// as --port, which ways it goes, and what ALSA calls it.
#include "midi/ports.h"

#include <cstdio>
#include <optional>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/port_choice.h"
#include "cli/support.h"

namespace cli {

namespace {

struct Settings {};

constexpr OperandTable<Settings, 0> kOperands;

const char* ways(const midi::Port& port) {
  if (port.input && port.output) return "in+out";
  return port.input ? "in" : "out";
}

}  // namespace

OptionsText ports_usage() {
  return line_text(OptionTable<Settings, 0>(), kOperands);
}

int ports(int argc, char* argv[]) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_command_line(argc, argv, kOperands, settings)))
    return *status;
  const midi::PortList list = midi::list_ports();
  if (list.cards == 0) return report(input_fault("no MIDI system here: " + no_midi_reason(list)));
  if (list.ports.empty()) return report(input_fault("no MIDI ports: " + cards_without_midi(list)));
  for (const midi::Port& port : list.ports)
    std::printf("%-12s  %-6s  %s\n", port.name.c_str(), ways(port), shown_name(port.description).c_str());
  return kDone;
}

}  // namespace cli
