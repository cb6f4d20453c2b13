// Receiving system-exclusive messages from a port and sending one to it,
// on any byte stream: with time limits, pacing, progress and a way to stop
// at any moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "midi/framing.h"
#include "midi/stream.h"

namespace midi {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Called with the bytes received or sent so far, whenever that grows.
using Progress = std::function<void(std::int32_t done)>;

// The fastest a MIDI cable carries bytes: 31250 bits a second, 10 bits a byte.
constexpr int kWireBytesPerSecond = 3125;

// The limits inside a message, once its 0xF0 has come.
struct ReceiveLimits {
  milliseconds silence{3000};   // the longest pause between its bytes
  milliseconds message{20000};  // the longest it may take: four times a dump at the cable's speed
};

enum class Received {
  Message,     // whole, from 0xF0 to 0xF7
  NoMessage,   // no 0xF0 by the deadline
  Silent,      // a silence inside the message longer than its limit
  TooSlow,     // the message took longer than its limit
  Cut,         // a status byte came before its 0xF7
  TooLong,     // longer than the framer holds
  Stopped,     // asked to stop
  PortFailed,  // the port failed or was closed
};

// The messages from one port, one after the other. Bytes read past the end
// of one message are kept for the next: a good message right after a bad
// one in the same read is not lost.
class Receiver {
 public:
  // Bytes asked for at once: a flood is read in large blocks, and after a
  // full block the receiver rests a moment, so that it costs little.
  static constexpr std::size_t kBlock = 65536;
  static constexpr milliseconds kFloodRest{10};

  Receiver(Stream& port, const ReceiveLimits& limits);

  // Waits for the next message and keeps it in framer (reset first). It
  // must begin (its 0xF0 come) by begin_by, whatever else arrives; once it
  // has, the limits inside a message hold instead. Real-time bytes do not
  // count as activity: only the bytes of the message do. stop_fd, when not
  // -1, ends the wait as soon as it is readable.
  Received next(Framer& framer, Clock::time_point begin_by, int stop_fd, const Progress& progress);

  // After Received::Cut: the status byte that ended the message. It is the
  // first byte the next call takes.
  std::uint8_t cut_by() const { return at_ < end_ ? block_[at_] : 0; }

 private:
  // Feeds the bytes read and not used yet; a result once the message ends,
  // or when one would begin after begin_by.
  bool feed_pending(Framer& framer, Clock::time_point begin_by, Received& result);

  Stream& port_;
  ReceiveLimits limits_;
  std::vector<std::uint8_t> block_;
  std::size_t at_ = 0;   // the next byte of block_ to feed
  std::size_t end_ = 0;  // the end of what was read
};

struct SendSettings {
  int pace = kWireBytesPerSecond;  // bytes a second at most
  milliseconds stall{3000};        // the longest the port may take no byte
  // An earlier send left its message on the wire without its 0xF7: a send
  // that the port takes no byte of ends that one instead, as it would its own.
  bool left_open = false;
};

enum class Sent {
  Done,
  Stopped,     // asked to stop
  Stalled,     // the port took no byte for longer than the stall limit
  PortFailed,  // the port failed
  PortClosed,  // nothing reads the port any more
};

// What reached the port.
struct SendReport {
  Sent outcome = Sent::Done;
  std::int32_t sent = 0;  // the bytes the port took
  // The wire is left outside a message: the last byte taken was 0xF7, or
  // nothing was taken and no earlier message was left open
  // (SendSettings::left_open). A send that stops or stalls within a
  // message, its own or that earlier one, tries to end it with an 0xF7 of
  // its own, so that the instrument's MIDI input is not left inside it;
  // this says whether the port took it.
  bool ended = true;
  // A send that stalled inside its message and could not end it at once
  // tried again, for at most kLateEndWait (end_late); whether it did.
  bool tried_late = false;
};

// How long a send that stalled inside its message waits once more, before
// its port is closed, for the port to take the 0xF7 that ends the message.
constexpr milliseconds kLateEndWait{3000};

// Sends count bytes of data, no faster than the pace: byte k leaves no
// earlier than k / pace seconds after the start, and the call returns no
// earlier than count / pace seconds after it, once the port has drained.
SendReport send_message(Stream& port, const std::uint8_t* data, std::int32_t count,
                        const SendSettings& settings, int stop_fd, const Progress& progress);

// The wait of end_late: kLateEndWait, unless the test seams set another.
milliseconds late_end_wait();

// After a send that stalled inside a message and could not end it
// (report.ended false): one more try to end it with an 0xF7, waiting for
// the port to take it up to late_end_wait() or until stop_fd, when not -1,
// is readable. Sets report.ended and report.tried_late.
void end_late(Stream& port, SendReport& report, int stop_fd);

}  // namespace midi
