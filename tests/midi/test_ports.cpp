// The port a name given as --port picks among the ports ALSA lists: its
// ALSA name, or a part of its description found in no other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/ports.h"

namespace {

using midi::Port;
using midi::PortMatch;
using Kind = midi::PortMatch::Kind;

// Two interfaces of one kind (their descriptions differ only in the card's
// number) and a synthesizer's own port, as `ports` lists them.
const std::vector<Port> kPorts = {
    {"hw:1,0,0", "UM-ONE: UM-ONE MIDI 1", true, true},
    {"hw:2,0,0", "USB Uno MIDI Interface: USB Uno MIDI 1", true, true},
    {"hw:2,0,1", "USB Uno MIDI Interface: USB Uno MIDI 2", false, true},
    {"hw:3,0,0", "Synth: Synth MIDI hw:1,0,0", true, false},
};

TEST(PortNames, PickThePortNamedOrTheOneDescribedSo) {
  struct Case {
    const char* given;
    Kind kind;
    std::vector<std::string> names;  // of the ports picked
  };
  const Case cases[] = {
      {"hw:1,0,0", Kind::One, {"hw:1,0,0"}},  // its ALSA name, though another's description holds it
      {"UM-ONE", Kind::One, {"hw:1,0,0"}},
      {"MIDI 2", Kind::One, {"hw:2,0,1"}},
      {"Uno MIDI 1", Kind::One, {"hw:2,0,0"}},
      {"Synth", Kind::One, {"hw:3,0,0"}},
      {"USB Uno", Kind::Several, {"hw:2,0,0", "hw:2,0,1"}},
      {"MIDI", Kind::Several, {"hw:1,0,0", "hw:2,0,0", "hw:2,0,1", "hw:3,0,0"}},
      {"um-one", Kind::None, {}},  // as written: case counts
      {"hw:2", Kind::None, {}},    // a part of an ALSA name is none (ALSA itself may know it)
      {"UM-TWO", Kind::None, {}},
      {"", Kind::None, {}},
  };
  for (const Case& c : cases) {
    const PortMatch match = midi::match_port(kPorts, c.given);
    EXPECT_EQ(match.kind, c.kind) << c.given;
    std::vector<std::string> names;
    for (const Port& port : match.ports) names.push_back(port.name);
    EXPECT_EQ(names, c.names) << c.given;
  }
  EXPECT_EQ(midi::match_port({}, "UM-ONE").kind, Kind::None);
}

}  // namespace
