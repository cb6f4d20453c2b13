// The MIDI port of an evolving session, as any face of it sends and plays:
// the dumps sent as `send` sends them, the programs played with their
// audition (a program change, a note or a chord held, a pause). A stop
// through the session's stop guard ends a send or a play at once. A port
// that failed is given back and opened again for the next try.
#pragma once

#include <memory>
#include <string>

#include "cli/voice.h"
#include "evolve/session.h"
#include "midi/short.h"
#include "midi/stop.h"
#include "midi/stream.h"
#include "timbrale/fault.h"

namespace cli {

class SessionPort {
 public:
  // given: --port's value, null for the one port there is; pace: bytes a
  // second at most when sending.
  SessionPort(const char* given, int pace, const midi::StopOnInterrupt& stop, Voice& voice = standard_voice())
      : given_(given), pace_(pace), stop_(stop), voice_(voice) {}

  // Opens the port unless it is open; the fault when it cannot be.
  Status open();
  // Gives the port back (a terminal's modes first).
  void close() { port_.reset(); }
  // One dump to the port, with its lines; true when the whole dump went.
  bool send(const evolve::Action& action);
  // Silence, a program change, the chord held for its length (or, in
  // `play all`, the program's turn without one), then the pause; a stop
  // ends the chord at once and sets stopped. False when the port failed.
  bool play(const evolve::Action& action, bool& stopped);
  // Input on fd (a key pressed) ends a play's note and pauses as a stop
  // does; -1: only a stop.
  void stop_on_input(int fd) { input_fd_ = fd; }
  // Silence on the audition's channel: all notes off, and a note-off for
  // each of its notes. False when the port failed.
  bool all_notes_off(const evolve::Audition& audition);
  // Waits the time given unless a stop or input comes first; false then.
  bool rest(int milliseconds) { return pause(milliseconds); }
  // The port's name once it is open.
  const std::string& name() const { return name_; }

 private:
  // The port opened for a send or a play; false after the error line.
  bool opened();
  bool pause(int milliseconds);
  bool short_message(const midi::ShortMessage& message);

  const char* given_;
  int pace_;
  const midi::StopOnInterrupt& stop_;
  Voice& voice_;
  int input_fd_ = -1;
  std::unique_ptr<midi::Stream> port_;
  std::string name_;
  // The last send left its message on the wire without its 0xF7, and no
  // byte has gone since: the instrument's input is still inside it,
  // whether or not the port was given back meanwhile.
  bool left_open_ = false;
};

}  // namespace cli
