/*
 * Sends dumps and plays programs over one MIDI output port, opened on first need. Sending, playing
 * and silencing begin by making sure the port is open, and a failed or stalled write closes it, so
 * the next call opens it afresh. Waits watch the stop and the input descriptor together, so either
 * cuts a held chord short. Whether the wire still carries an unfinished message is remembered
 * across closing and reopening.
 */
#include "cli/session_port.h"

#include <poll.h>

#include <chrono>

#include "cli/cli.h"
#include "cli/port_choice.h"
#include "cli/sending.h"
#include "midi/transfer.h"
#include "timbrale/dumpformat.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

Status SessionPort::open() {
  if (port_) return {};
  Result<ChosenPort> chosen = open_chosen_port(given_, midi::Direction::Out);
  if (!chosen) return chosen.fault();
  port_ = std::move(chosen->stream);
  name_ = chosen->name;
  return {};
}

bool SessionPort::opened() {
  const Status open_now = open();
  if (!open_now) voice_.fault(open_now.fault());
  return open_now.ok();
}

bool SessionPort::send(const evolve::Action& action) {
  if (!opened()) return false;
  const midi::SendReport report = send_dump(*port_, name_, action.text, action.image.data(),
                                            midi::SendSettings{.pace = pace_, .left_open = left_open_}, stop_, voice_);
  left_open_ = !report.ended;
  // A stop may come when the last byte has already gone, so Stopped with all kDumpBytes sent still
  // counts as whole.
  const bool whole = report.sent == kDumpBytes &&
                     (report.outcome == midi::Sent::Done || report.outcome == midi::Sent::Stopped);
  if (report.outcome == midi::Sent::PortFailed || report.outcome == midi::Sent::Stalled) close();
  return whole;
}

bool SessionPort::short_message(const midi::ShortMessage& message) {
  // port_ is used unchecked: callers run opened() first and must return as soon as this gives
  // false, because the port is closed by then.
  const midi::Sent sent = midi::send_short(*port_, message);
  if (sent == midi::Sent::Done) {
    left_open_ = false;  // its status byte ends any message left open
    return true;
  }
  voice_.fault(file_fault(name_, sent == midi::Sent::Stalled ? "the MIDI port takes nothing" : "the MIDI port failed"));
  close();
  return false;
}

// Sleeps for the time given unless a stop (or input, when it stops a play) comes first.
bool SessionPort::pause(int milliseconds) {
  // The deadline is fixed once, so a poll cut short by a signal waits only for the rest: 500 ms
  // interrupted after 200 polls again for 300.
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    // Rounded up, so that 0.4 ms left polls for 1 ms instead of ending the wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) return true;
    // poll skips a negative descriptor, so input_fd_ at -1 leaves only the stop to end the wait.
    pollfd fds[2] = {{stop_.fd(), POLLIN, 0}, {input_fd_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) > 0) return false;
  }
}

// Nothing left ringing on the channel: all notes off, and a note-off for
// each note of the chord, for an instrument that ignores controller 123.
bool SessionPort::all_notes_off(const evolve::Audition& audition) {
  if (!opened()) return false;
  if (!short_message(midi::all_notes_off(audition.channel))) return false;
  for (int note : audition.notes)
    if (!short_message(midi::note_off(audition.channel, note))) return false;
  return true;
}

bool SessionPort::play(const evolve::Action& action, bool& stopped) {
  if (!opened()) return false;
  const evolve::Audition& audition = action.audition;
  if (!all_notes_off(audition)) return false;
  if (!short_message(midi::program_change(audition.channel, action.program))) return false;
  bool held = true;
  if (!audition.notes.empty()) {
    for (int note : audition.notes)
      if (!short_message(midi::note_on(audition.channel, note, audition.velocity))) return false;
    // A stop here does not return: the note-offs below must still go out, or the chord would keep
    // sounding.
    held = pause(audition.length);
    for (int note : audition.notes)
      if (!short_message(midi::note_off(audition.channel, note))) return false;
  } else if (action.pause > 0) {
    // Without notes the turn lasts as long as with them: length 800 and pause 200 take 1000 ms
    // either way.
    held = pause(audition.length);
  }
  if (held && action.pause > 0) held = pause(action.pause);
  // Written only when the port held out; after a false return the caller's value is unchanged.
  stopped = !held;
  return true;
}

}  // namespace cli
