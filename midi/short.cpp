/*
 * Builds channel messages as raw MIDI bytes, reassembles them from a byte stream and writes them
 * to a port. Each ShortMessage carries its own size, which the sender relies on. ChannelReader
 * keeps a partial message and its expected length between calls, so bytes must be fed in arrival
 * order.
 */
#include "midi/short.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace midi {

namespace {

constexpr std::uint8_t kProgramChange = 0xC0;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;
constexpr std::uint8_t kControlChange = 0xB0;
constexpr std::uint8_t kChannelPressure = 0xD0;
constexpr std::uint8_t kAllNotesOff = 123;
constexpr std::uint8_t kReleaseVelocity = 64;

// A status byte of that kind on channel (1 to 16; others are kept in range).
std::uint8_t status(std::uint8_t kind, int channel) {
  // Channels count from 1 here but from 0 in the byte: a note on for channel 10 gives 0x90 | 9 =
  // 0x99.
  return static_cast<std::uint8_t>(kind | ((std::clamp(channel, kFirstChannel, kLastChannel) - 1) & 0x0F));
}

std::uint8_t data_byte(int value) {
  // Wraps rather than clamps, so 128 becomes 0; a set top bit would make the byte read as a
  // status.
  return static_cast<std::uint8_t>(value & 0x7F);
}

}  // namespace

ShortMessage program_change(int channel, int program) {
  return ShortMessage{{status(kProgramChange, channel), data_byte(program), 0}, 2};
}

ShortMessage note_on(int channel, int key, int velocity) {
  return ShortMessage{{status(kNoteOn, channel), data_byte(key), data_byte(velocity)}, 3};
}

ShortMessage note_off(int channel, int key) {
  return ShortMessage{{status(kNoteOff, channel), data_byte(key), kReleaseVelocity}, 3};
}

ShortMessage all_notes_off(int channel) {
  return ShortMessage{{status(kControlChange, channel), kAllNotesOff, 0}, 3};
}

std::optional<ShortMessage> ChannelReader::feed(std::uint8_t byte) {
  if (byte >= 0xF8) return std::nullopt;  // real time
  if (byte >= 0xF0) {
    // Ends running status: data bytes are then dropped until the next channel status.
    length_ = 0;
    return std::nullopt;
  }
  if (byte >= 0x80) {
    const std::uint8_t kind = byte & 0xF0;
    length_ = kind == kProgramChange || kind == kChannelPressure ? 2 : 3;
    pending_ = ShortMessage{{byte, 0, 0}, 1};
    return std::nullopt;
  }
  if (length_ == 0) return std::nullopt;  // data without a status
  pending_.bytes[pending_.size++] = byte;
  if (pending_.size < length_) return std::nullopt;
  const ShortMessage whole = pending_;
  // After 0x90, 60, 100, the bytes 62, 100 alone complete another note on.
  pending_.size = 1;  // the running status stays
  return whole;
}

Sent send_short(Stream& port, const ShortMessage& message, std::chrono::milliseconds stall) {
  std::size_t sent = 0;
  while (sent < message.size) {
    const long n = port.write_some(message.bytes + sent, message.size - sent);
    if (n < 0) return Sent::PortFailed;
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    // Nothing was accepted, so wait for room. The stall limit applies to each wait, not to the
    // whole send; an interrupted wait starts again in full.
    std::vector<pollfd> fds = port.poll_fds(Direction::Out);
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(stall.count()));
    if (ready < 0 && errno != EINTR) return Sent::PortFailed;
    if (ready == 0) return Sent::Stalled;
  }
  return port.drain() ? Sent::Done : Sent::PortFailed;
}

}  // namespace midi
