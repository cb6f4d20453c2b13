// MIDI ports: the raw MIDI devices ALSA knows, listed with the name to pass
// as --port, the port a name picks (its ALSA name, or a part of what the
// card calls it, which stays the same when ALSA's numbers change), and
// opening a port by its ALSA name or by a device file path.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "midi/stream.h"

namespace midi {

struct Port {
  std::string name;         // hw:CARD,DEVICE,SUBDEVICE, as ALSA opens it
  std::string description;  // the card's and the port's own names
  bool input = false;       // the port can receive
  bool output = false;      // the port can send
};

struct PortList {
  int cards = 0;        // sound cards (MIDI interfaces among them) ALSA sees; 0: no MIDI system here
  std::string missing;  // why ALSA could not be asked at all, when it could not
  std::vector<Port> ports;
};

PortList list_ports();

// The ports of list that go the given way.
std::vector<Port> ports_for(const PortList& list, Direction direction);

// A name with a slash in it is a device file; any other is an ALSA name.
bool is_device_path(const std::string& name);

// The ports of a list that a name given for a port picks: the port of
// that ALSA name, or else those whose description holds it (as it is
// written: "UM-ONE", not "um-one").
struct PortMatch {
  enum class Kind { One, None, Several };
  Kind kind = Kind::None;
  std::vector<Port> ports;  // One: the port; Several: each that matches
};
PortMatch match_port(const std::vector<Port>& ports, const std::string& given);

// A port opened, or why not.
struct OpenedPort {
  std::unique_ptr<Stream> stream;  // null when it could not be opened
  std::string why;
  bool unknown = false;  // ALSA knows no port of that name
};

// Opens the port for the given direction, without waiting on it.
OpenedPort open_port(const std::string& name, Direction direction);

}  // namespace midi
