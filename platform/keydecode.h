// Turns the bytes a terminal sends for key presses into the PC's keys: plain
// characters, control keys, UTF-8 typed characters as their code-page-437
// codes (kUntypable for those it lacks), and the escape sequences of cursor,
// editing and function keys.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace platform {

// What a character that code page 437 lacks (or bytes that are no character)
// arrive as: ASCII's substitute character, which is also Ctrl+Z. It is a
// control key, so the line editor refuses it with the bell and the menus take
// it as an invalid entry, as they do any key the PC could not type.
constexpr std::uint8_t kUntypable = 26;

// How long a lone ESC waits for the rest of a sequence before it counts as
// the Esc key.
constexpr int kEscapeTimeoutMs = 50;

class KeyDecoder {
 public:
  // The characters of bytes 128 to 255 in a single-byte character set; 0
  // where a byte is no character.
  using HighHalf = std::array<char32_t, 128>;

  // Knows the sequences of xterm, VT-style terminals, tmux, screen and the
  // Linux console; typed bytes are taken as UTF-8.
  KeyDecoder();

  // Adds (or replaces) the sequence a terminal description gives for a key.
  // Only escape sequences are taken: a sequence must start with ESC and be
  // one whole sequence by the usual escape-sequence rules (a sequence that
  // is no key is dropped by the same rules). Returns whether it was taken.
  bool add_sequence(std::string_view bytes, Key key);

  // Typed bytes of 128 and above are characters of a single-byte character
  // set from now on, rather than UTF-8.
  void use_single_byte_charset(const HighHalf& high_half);

  // Decodes bytes as they arrive; returns the keys they complete. Bytes of
  // an unfinished sequence or character are held for the next call.
  std::vector<Key> feed(std::string_view bytes);

  // Called when nothing has arrived for kEscapeTimeoutMs while waiting():
  // a lone ESC becomes the Esc key, a cut-off character kUntypable, and an
  // unfinished escape sequence is dropped.
  std::vector<Key> timed_out();

  // Whether bytes are held for the rest of a sequence or a character.
  bool waiting() const { return !pending_.empty() || discarding_; }

 private:
  void take(std::uint8_t byte, std::vector<Key>& keys);
  void take_plain(std::uint8_t byte, std::vector<Key>& keys);
  void take_escape(std::uint8_t byte, std::vector<Key>& keys);
  void take_utf8(std::uint8_t byte, std::vector<Key>& keys);
  void take_discarded(std::uint8_t byte, std::vector<Key>& keys);
  void character(char32_t ch, std::vector<Key>& keys);

  std::map<std::string, Key, std::less<>> sequences_;
  std::string pending_;      // an escape sequence or a UTF-8 character so far
  bool discarding_ = false;  // skipping the rest of an over-long sequence
  bool utf8_ = true;
  HighHalf high_half_{};
};

}  // namespace platform
