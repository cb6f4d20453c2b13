// Channel messages of a few bytes: a program change, a note on and off,
// all notes off; and the channel messages in the bytes that arrive.
// Channels are counted 1 to 16, as instruments show them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "midi/stream.h"
#include "midi/transfer.h"

namespace midi {

// A channel message: its status byte and one or two data bytes.
struct ShortMessage {
  std::uint8_t bytes[3] = {};
  std::size_t size = 0;
};

constexpr int kFirstChannel = 1;
constexpr int kLastChannel = 16;

// Status 0xC0 | (channel - 1), then the program (0 to 127).
ShortMessage program_change(int channel, int program);
// Status 0x90 | (channel - 1), the key and the velocity (1 to 127).
ShortMessage note_on(int channel, int key, int velocity);
// Status 0x80 | (channel - 1), the key and a release velocity of 64.
ShortMessage note_off(int channel, int key);

// Status 0xB0 | (channel - 1), controller 123 (all notes off), value 0.
ShortMessage all_notes_off(int channel);

// The channel messages (status 0x80 to 0xEF and their one or two data
// bytes) in the bytes from a port, with running status: data bytes without
// a status byte of their own repeat the last one's. Real-time bytes may
// come between them and are passed over; a system message (0xF0 to 0xF7)
// ends the running status, and its bytes are the framer's. A status byte
// before the message is whole drops what came of it.
class ChannelReader {
 public:
  // The message that byte completes, if it does.
  std::optional<ShortMessage> feed(std::uint8_t byte);

 private:
  ShortMessage pending_{};
  std::size_t length_ = 0;  // of the message of the running status; 0: none
};

// Writes the message whole and waits until it has left; Stalled when the
// port takes nothing for the stall limit, PortFailed when it fails.
Sent send_short(Stream& port, const ShortMessage& message,
                std::chrono::milliseconds stall = std::chrono::milliseconds(3000));

}  // namespace midi
