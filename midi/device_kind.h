// Which character devices can be a MIDI port: a raw MIDI device
// (/dev/snd/midiC*D*, /dev/midi*), or a terminal device (a serial or USB
// port, a pseudo-terminal) that no program holds as its controlling
// terminal. Everything else (/dev/null, /dev/zero, a shell's terminal, the
// program's own, a console) is refused before a byte goes out: writing a
// dump into it sends nothing to an instrument and may wreck a live
// terminal.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace midi {

// Why the character device open on fd (found at path) is no port, as the
// part after "not a MIDI port: " says it ("the terminal of bash (pid
// 4242)", "no MIDI, serial or pseudo-terminal device"); empty when it is
// one.
std::string why_no_port(int fd, const std::string& path);

// A process that holds a terminal as its controlling terminal.
struct Holder {
  int pid = 0;
  std::string name;  // its command name, as the kernel keeps it
};

// A process that holds the terminal device `device` as its controlling
// terminal: the leader of its session when it can be seen, else the one of
// the lowest pid; nothing when no process does (as far as /proc shows).
std::optional<Holder> holder_of(dev_t device);

}  // namespace midi
