// Receiving one system-exclusive message from a port and sending one to
// it, on any byte stream: with time limits, pacing, progress and a way to
// stop at any moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "midi/framing.h"
#include "midi/stream.h"

namespace midi {

using std::chrono::milliseconds;

// Called with the bytes received or sent so far, whenever that grows.
using Progress = std::function<void(std::int32_t done)>;

// The fastest a MIDI cable carries bytes: 31250 bits a second, 10 bits a byte.
constexpr int kWireBytesPerSecond = 3125;

struct ReceiveLimits {
  milliseconds first_byte{60000};  // the wait for the message's 0xF0
  milliseconds silence{3000};      // the longest pause between its bytes
};

enum class Received {
  Message,     // whole, from 0xF0 to 0xF7
  NoMessage,   // no 0xF0 within the first-byte limit
  Incomplete,  // a silence inside the message longer than its limit
  TooLong,     // longer than the framer holds
  Stopped,     // asked to stop
  PortFailed,  // the port failed or was closed
};

// Waits for one message and keeps it in framer (reset first). Real-time
// bytes do not count as activity: only the bytes of the message do.
// stop_fd, when not -1, ends the wait as soon as it is readable.
Received receive_message(Stream& port, Framer& framer, const ReceiveLimits& limits, int stop_fd,
                         const Progress& progress);

struct SendSettings {
  int pace = kWireBytesPerSecond;  // bytes a second at most
  milliseconds stall{3000};        // the longest the port may take no byte
};

enum class Sent {
  Done,
  Stopped,     // asked to stop; a message begun was ended with 0xF7
  Stalled,     // the port took no byte for longer than the stall limit
  PortFailed,  // the port failed
};

// Sends count bytes of data, no faster than the pace: byte k leaves no
// earlier than k / pace seconds after the start, and the call returns no
// earlier than count / pace seconds after it, once the port has drained.
Sent send_message(Stream& port, const std::uint8_t* data, std::int32_t count, const SendSettings& settings,
                  int stop_fd, const Progress& progress);

}  // namespace midi
