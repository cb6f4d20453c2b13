// The MIDI port a command talks to: the one --port names (a device file,
// an ALSA name, or a part of a port's description), or the one port there
// is; and why there are none.
#pragma once

#include <memory>
#include <string>

#include "midi/ports.h"
#include "midi/stream.h"
#include "timbrale/fault.h"

namespace cli {

// What --port P is, in every command's help.
constexpr const char* kPortHelp =
    "a port's name from 'timbrale ports', or a part of its text found in no other (UM-ONE), or a "
    "device file (default: the only one)";

// Why there are no MIDI ports at all: ALSA's library is missing, or it
// finds no card.
std::string no_midi_reason(const midi::PortList& list);
// Why there are no MIDI ports on the cards ALSA finds.
std::string cards_without_midi(const midi::PortList& list);

// A port opened, and its ALSA name or path.
struct ChosenPort {
  std::unique_ptr<midi::Stream> stream;
  std::string name;
};

// Opens the port given with --port (null: the one port there is that goes
// the given way): a device file (a name with a slash), which must be one
// that can be a port (see midi::not_a_port) and is refused before anything
// is opened; or the port that the name picks among ALSA's (midi::match_port),
// or a name ALSA knows beside them. The fault when it cannot be opened ("no
// MIDI port named NAME" for a name ALSA does not know; a usage fault when
// the choice is not clear).
Result<ChosenPort> open_chosen_port(const char* given, midi::Direction direction);

}  // namespace cli
