/*
 * Tests each byte in a fixed order, so that only bytes of the message reach the buffer.
 */
#include "midi/framing.h"

namespace midi {

Feed Framer::feed(std::uint8_t byte) {
  if (!started() && byte != kMessageStart) return Feed::Ignored;
  if (is_real_time(byte)) return Feed::Ignored;
  if (started() && is_status(byte) && byte != kMessageEnd) return Feed::Cut;
  // Tested before storing, so in a full buffer even the end byte gives Full.
  if (count_ == capacity()) return Feed::Full;
  bytes_[static_cast<std::size_t>(count_++)] = byte;
  return byte == kMessageEnd ? Feed::Ended : Feed::Kept;
}

}  // namespace midi
