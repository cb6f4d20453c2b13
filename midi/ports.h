// MIDI ports: the raw MIDI devices ALSA knows, listed with the name to pass
// as --port, and opening a port by that name or by a device file path.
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

// Why ALSA's ports cannot be used here (its library cannot be loaded),
// empty when they can.
std::string alsa_missing();

// The ports of list that go the given way.
std::vector<Port> ports_for(const PortList& list, Direction direction);

// A name with a slash in it is a device file; any other is an ALSA name.
bool is_device_path(const std::string& name);

// Opens the port for the given direction, without waiting on it. On
// failure returns null and says why in why.
std::unique_ptr<Stream> open_port(const std::string& name, Direction direction, std::string& why);

}  // namespace midi
