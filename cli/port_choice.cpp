#include "cli/port_choice.h"

#include <string>
#include <vector>

#include "cli/cli.h"
#include "timbrale/newfile.h"
#include "timbrale/words.h"

namespace cli {

namespace {

std::string names_of(const std::vector<midi::Port>& ports) {
  std::string names;
  for (const midi::Port& port : ports) names += (names.empty() ? "" : ", ") + port.name;
  return names;
}

const char* way(midi::Direction direction) {
  return direction == midi::Direction::In ? "receive from" : "send to";
}

// The name of the one port there is that goes the given way, or the fault
// when there is none or more than one.
Result<std::string> only_port(const midi::PortList& list, midi::Direction direction) {
  const std::vector<midi::Port> ports = midi::ports_for(list, direction);
  if (list.cards == 0)
    return input_fault("no MIDI system here: " + no_midi_reason(list) + "; give a device file with --port");
  if (ports.empty())
    return input_fault(std::string("no MIDI port to ") + way(direction) + "; give a device file with --port");
  if (ports.size() > 1)
    return usage_fault("several MIDI ports to " + std::string(way(direction)) +
                       ", choose one with --port: " + names_of(ports));
  return ports.front().name;
}

// What is said after "no MIDI port named NAME" when a file of that name is
// here: a name without a slash is taken for ALSA's.
std::string device_file_hint(const std::string& given) {
  if (!name_exists(given.c_str())) return "";
  return "; a device file needs a path: ./" + shown_name(given);
}

// The name of the port that --port NAME (no device file) picks among
// list's: the port of that ALSA name, or the one whose description holds
// NAME, or else NAME itself, for ALSA to open (it knows names that `ports`
// does not list). The fault when ALSA is missing or NAME is part of
// several descriptions.
Result<std::string> named_port(const midi::PortList& list, const std::string& given) {
  if (!list.missing.empty()) {
    const std::string hint = device_file_hint(given);
    return input_fault("no MIDI system here: " + list.missing +
                       (hint.empty() ? "; give a device file with --port" : hint));
  }
  const midi::PortMatch match = midi::match_port(list.ports, given);
  if (match.kind == midi::PortMatch::Kind::Several) {
    std::string ports;
    for (const midi::Port& port : match.ports)
      ports += (ports.empty() ? "" : ", ") + port.name + " (" + shown_name(port.description) + ")";
    return usage_fault("--port '" + shown_name(given) + "' matches several MIDI ports: " + ports);
  }
  return match.kind == midi::PortMatch::Kind::One ? match.ports.front().name : given;
}

// The fault of a name no port has: why there are none, when there are
// none, else where the names are.
Fault no_port_named(const midi::PortList& list, const std::string& given) {
  std::string why;
  if (list.cards == 0) {
    why = ": " + no_midi_reason(list);
  } else if (list.ports.empty()) {
    why = ": " + cards_without_midi(list);
  } else {
    why = "; 'timbrale ports' lists the MIDI ports";
  }
  return input_fault("no MIDI port named " + shown_name(given) + why + device_file_hint(given));
}

}  // namespace

std::string no_midi_reason(const midi::PortList& list) {
  return list.missing.empty() ? "ALSA finds no sound card or MIDI interface" : list.missing;
}

std::string cards_without_midi(const midi::PortList& list) {
  return "ALSA finds " + std::to_string(list.cards) + (list.cards == 1 ? " sound card" : " sound cards") +
         " without MIDI";
}

Result<ChosenPort> open_chosen_port(const char* given, midi::Direction direction) {
  const bool by_path = given != nullptr && midi::is_device_path(given);
  const midi::PortList list = by_path ? midi::PortList{} : midi::list_ports();
  const Result<std::string> name = by_path            ? Result<std::string>(given)
                                   : given == nullptr ? only_port(list, direction)
                                                      : named_port(list, given);
  if (!name) return name.fault();
  midi::OpenedPort opened = midi::open_port(*name, direction);
  if (opened.stream) return ChosenPort{std::move(opened.stream), *name};
  if (opened.unknown && given != nullptr && *name == given) return no_port_named(list, given);
  return file_fault(*name, opened.why);
}

}  // namespace cli
