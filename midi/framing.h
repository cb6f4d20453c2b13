// Finding one system-exclusive message in the bytes that arrive from a
// port: everything before its 0xF0 is ignored, the MIDI real-time bytes
// (0xF8 to 0xFF) that may come between its bytes are dropped, and every
// other byte is kept up to and with the 0xF7 that ends it. Any other status
// byte (0x80 to 0xF6) ends the message before its 0xF7, as MIDI has it; an
// 0xF0 among them begins the next one. Whether what was kept is a dump is
// for the dump checks to say.
#pragma once

#include <cstdint>
#include <vector>

namespace midi {

constexpr std::uint8_t kMessageStart = 0xF0;
constexpr std::uint8_t kMessageEnd = 0xF7;

// A real-time byte may come at any moment, inside a message too.
constexpr bool is_real_time(std::uint8_t byte) {
  return byte >= 0xF8;
}

constexpr bool is_status(std::uint8_t byte) {
  return byte >= 0x80;
}

enum class Feed {
  Ignored,  // before the message, or a real-time byte inside it
  Kept,     // a byte of the message
  Ended,    // the end byte: the message is whole
  Cut,      // a status byte other than the end byte: the message ended without it; the byte was not kept
  Full,     // the message is longer than the buffer; the byte was not kept
};

class Framer {
 public:
  // Keeps a message of at most capacity bytes (at least 1): what the one
  // who takes the message can hold.
  explicit Framer(std::int32_t capacity) : bytes_(static_cast<std::size_t>(capacity)) {}

  Feed feed(std::uint8_t byte);
  // Back to waiting for a message, with nothing kept.
  void reset() { count_ = 0; }

  bool started() const { return count_ > 0; }
  std::int32_t count() const { return count_; }
  std::int32_t capacity() const { return static_cast<std::int32_t>(bytes_.size()); }
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int32_t count_ = 0;
};

}  // namespace midi
