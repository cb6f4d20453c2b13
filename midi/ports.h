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
  int cards = 0;  // sound cards (MIDI interfaces among them) ALSA sees; 0: no MIDI system here
  std::vector<Port> ports;
};

// What keeps ALSA's ports from being used here (its library cannot be
// loaded), empty when nothing does. ALSA's library is loaded the first time
// this, list_ports or open_port with an ALSA name needs it.
std::string alsa_missing();

// ALSA's raw MIDI ports; none (and no cards) when ALSA cannot be used.
PortList list_ports();

// The ports of list that go the given way.
std::vector<Port> ports_for(const PortList& list, Direction direction);

// A name with a slash in it is a device file; any other is an ALSA name.
bool is_device_path(const std::string& name);

// Opens the port for the given direction, without waiting on it; a device
// file needs no ALSA. On failure returns null and says why in why.
std::unique_ptr<Stream> open_port(const std::string& name, Direction direction, std::string& why);

}  // namespace midi
