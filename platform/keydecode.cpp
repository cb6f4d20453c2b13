#include "platform/keydecode.h"

#include <optional>

#include "platform/cp437.h"

namespace platform {

namespace {

constexpr std::uint8_t kEsc = 27;
// Longer escape sequences are no key of any terminal; the rest is skipped.
constexpr std::size_t kMaxSequence = 32;

struct BuiltIn {
  const char* bytes;
  Key key;
};

// What xterm, VT-style terminals, tmux, screen, rxvt and the Linux console
// send, in both cursor-key modes, whatever their descriptions say.
const BuiltIn kBuiltIn[] = {
    {"\x1b[A", extended(scan::Up)},          {"\x1bOA", extended(scan::Up)},
    {"\x1b[B", extended(scan::Down)},        {"\x1bOB", extended(scan::Down)},
    {"\x1b[C", extended(scan::Right)},       {"\x1bOC", extended(scan::Right)},
    {"\x1b[D", extended(scan::Left)},        {"\x1bOD", extended(scan::Left)},
    {"\x1b[1;5D", extended(scan::CtrlLeft)}, {"\x1b[1;5C", extended(scan::CtrlRight)},
    {"\x1b[5D", extended(scan::CtrlLeft)},   {"\x1b[5C", extended(scan::CtrlRight)},
    {"\x1bO5D", extended(scan::CtrlLeft)},   {"\x1bO5C", extended(scan::CtrlRight)},
    {"\x1bOd", extended(scan::CtrlLeft)},    {"\x1bOc", extended(scan::CtrlRight)},
    {"\x1b[Z", extended(scan::ShiftTab)},    {"\x1b[2~", extended(scan::Insert)},
    {"\x1b[3~", extended(scan::Delete)},     {"\x1b[5~", extended(scan::PgUp)},
    {"\x1b[6~", extended(scan::PgDn)},       {"\x1b[1~", extended(scan::Home)},
    {"\x1b[4~", extended(scan::End)},        {"\x1b[7~", extended(scan::Home)},
    {"\x1b[8~", extended(scan::End)},        {"\x1b[H", extended(scan::Home)},
    {"\x1b[F", extended(scan::End)},         {"\x1bOH", extended(scan::Home)},
    {"\x1bOF", extended(scan::End)},         {"\x1bOM", ordinary(13)},  // keypad Enter in application mode
    {"\x1bOP", extended(scan::F1)},          {"\x1bOQ", extended(scan::F1 + 1)},
    {"\x1bOR", extended(scan::F1 + 2)},      {"\x1bOS", extended(scan::F1 + 3)},
    {"\x1b[11~", extended(scan::F1)},        {"\x1b[12~", extended(scan::F1 + 1)},
    {"\x1b[13~", extended(scan::F1 + 2)},    {"\x1b[14~", extended(scan::F1 + 3)},
    {"\x1b[15~", extended(scan::F1 + 4)},    {"\x1b[17~", extended(scan::F1 + 5)},
    {"\x1b[18~", extended(scan::F1 + 6)},    {"\x1b[19~", extended(scan::F1 + 7)},
    {"\x1b[20~", extended(scan::F1 + 8)},    {"\x1b[21~", extended(scan::F10)},
    {"\x1b[[A", extended(scan::F1)},         {"\x1b[[B", extended(scan::F1 + 1)},
    {"\x1b[[C", extended(scan::F1 + 2)},     {"\x1b[[D", extended(scan::F1 + 3)},
    {"\x1b[[E", extended(scan::F1 + 4)},
};

enum class Shape {
  Incomplete,  // may go on
  Complete,    // a whole sequence
  Broken,      // the last byte cannot belong to it
};

bool in(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

// Where an escape sequence (ESC and at least one more byte) stands, by the
// usual rules: ESC [ parameters, intermediates and a final byte; ESC O with
// an optional modifier and a final byte; the Linux console's ESC [ [ and one
// letter; ESC and one printable character (how a terminal sends Alt).
Shape shape_of(std::string_view seq) {
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(seq[i]); };
  const std::uint8_t introducer = at(1);
  const std::uint8_t last = at(seq.size() - 1);
  if (seq.size() == 2) {
    if (introducer == '[' || introducer == 'O') return Shape::Incomplete;
    return in(introducer, 0x20, 0x7E) ? Shape::Complete : Shape::Broken;
  }
  if (introducer == 'O') {
    if (in(last, 0x40, 0x7E)) return Shape::Complete;
    return seq.size() == 3 && in(last, 0x30, 0x3F) ? Shape::Incomplete : Shape::Broken;
  }
  // ESC [
  if (at(2) == '[') {
    if (seq.size() == 3) return Shape::Incomplete;
    return in(last, 0x20, 0x7E) ? Shape::Complete : Shape::Broken;
  }
  bool intermediates = false;
  for (std::size_t i = 2; i + 1 < seq.size(); ++i)
    if (in(at(i), 0x20, 0x2F)) intermediates = true;
  if (in(last, 0x40, 0x7E)) return Shape::Complete;
  if (in(last, 0x20, 0x2F)) return Shape::Incomplete;
  if (in(last, 0x30, 0x3F) && !intermediates) return Shape::Incomplete;
  return Shape::Broken;
}

// A sequence the decoder can recognise: every shorter start may go on, and
// the whole is complete.
bool well_formed(std::string_view seq) {
  if (seq.size() < 2 || static_cast<std::uint8_t>(seq[0]) != kEsc) return false;
  for (std::size_t n = 2; n < seq.size(); ++n)
    if (shape_of(seq.substr(0, n)) != Shape::Incomplete) return false;
  return shape_of(seq) == Shape::Complete;
}

// The length of the UTF-8 character a lead byte starts, 0 for no lead byte.
std::size_t utf8_length(std::uint8_t lead) {
  if (in(lead, 0xC2, 0xDF)) return 2;
  if (in(lead, 0xE0, 0xEF)) return 3;
  if (in(lead, 0xF0, 0xF4)) return 4;
  return 0;
}

// The code point of a whole UTF-8 character; 0 for an overlong form, a
// surrogate or a value beyond Unicode.
char32_t utf8_value(std::string_view bytes) {
  static constexpr char32_t kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const std::size_t n = bytes.size();
  char32_t value = static_cast<std::uint8_t>(bytes[0]) & kLeadMask[n];
  for (std::size_t i = 1; i < n; ++i) value = (value << 6) | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
  if (value < kSmallest[n] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  return value;
}

}  // namespace

KeyDecoder::KeyDecoder() {
  for (const BuiltIn& entry : kBuiltIn) add_sequence(entry.bytes, entry.key);
}

bool KeyDecoder::add_sequence(std::string_view bytes, Key key) {
  if (!well_formed(bytes)) return false;
  sequences_.insert_or_assign(std::string(bytes), key);
  return true;
}

void KeyDecoder::use_single_byte_charset(const HighHalf& high_half) {
  utf8_ = false;
  high_half_ = high_half;
}

std::vector<Key> KeyDecoder::feed(std::string_view bytes) {
  std::vector<Key> keys;
  for (const char byte : bytes) take(static_cast<std::uint8_t>(byte), keys);
  return keys;
}

std::vector<Key> KeyDecoder::timed_out() {
  std::vector<Key> keys;
  if (pending_.size() == 1 && static_cast<std::uint8_t>(pending_[0]) == kEsc) keys.push_back(ordinary(kEsc));
  if (!pending_.empty() && static_cast<std::uint8_t>(pending_[0]) != kEsc)
    keys.push_back(ordinary(kUntypable));
  pending_.clear();
  discarding_ = false;
  return keys;
}

void KeyDecoder::take(std::uint8_t byte, std::vector<Key>& keys) {
  if (discarding_) {
    take_discarded(byte, keys);
  } else if (pending_.empty()) {
    take_plain(byte, keys);
  } else if (static_cast<std::uint8_t>(pending_[0]) == kEsc) {
    take_escape(byte, keys);
  } else {
    take_utf8(byte, keys);
  }
}

void KeyDecoder::take_plain(std::uint8_t byte, std::vector<Key>& keys) {
  if (byte == kEsc) {
    pending_.push_back(static_cast<char>(byte));
  } else if (byte == '\r' || byte == '\n') {
    keys.push_back(ordinary(13));
  } else if (byte == 8 || byte == 127) {
    keys.push_back(ordinary(8));
  } else if (byte == 0) {
    // Ctrl+Space: no character of its own on the PC.
  } else if (byte < 0x80) {
    keys.push_back(ordinary(byte));  // control keys 1 to 31 and printable ASCII
  } else if (!utf8_) {
    character(high_half_[byte - 0x80], keys);
  } else if (utf8_length(byte) != 0) {
    pending_.push_back(static_cast<char>(byte));
  } else {
    keys.push_back(ordinary(kUntypable));  // no start of a UTF-8 character
  }
}

void KeyDecoder::take_escape(std::uint8_t byte, std::vector<Key>& keys) {
  pending_.push_back(static_cast<char>(byte));
  switch (shape_of(pending_)) {
    case Shape::Incomplete:
      if (pending_.size() >= kMaxSequence) {
        pending_.clear();
        discarding_ = true;
      }
      return;
    case Shape::Complete:
      if (const auto it = sequences_.find(pending_); it != sequences_.end()) keys.push_back(it->second);
      pending_.clear();  // a sequence that is no key is dropped whole
      return;
    case Shape::Broken:
      // The sequence ends before this byte: a lone ESC is the Esc key, a
      // cut-off sequence is dropped, and the byte starts afresh.
      pending_.pop_back();
      if (pending_.size() == 1) keys.push_back(ordinary(kEsc));
      pending_.clear();
      take_plain(byte, keys);
      return;
  }
}

void KeyDecoder::take_utf8(std::uint8_t byte, std::vector<Key>& keys) {
  if (!in(byte, 0x80, 0xBF)) {
    pending_.clear();  // the character was cut off
    keys.push_back(ordinary(kUntypable));
    take_plain(byte, keys);
    return;
  }
  pending_.push_back(static_cast<char>(byte));
  if (pending_.size() < utf8_length(static_cast<std::uint8_t>(pending_[0]))) return;
  character(utf8_value(pending_), keys);
  pending_.clear();
}

void KeyDecoder::take_discarded(std::uint8_t byte, std::vector<Key>& keys) {
  if (in(byte, 0x20, 0x3F)) return;
  discarding_ = false;
  if (in(byte, 0x40, 0x7E)) return;  // the final byte ends the skipped sequence
  take_plain(byte, keys);
}

// A character typed beyond ASCII (0 for bytes that are none): its
// code-page-437 code, or kUntypable, so that a key the PC cannot type is
// never lost unseen.
void KeyDecoder::character(char32_t ch, std::vector<Key>& keys) {
  const std::optional<std::uint8_t> code = ch != 0 ? unicode_to_cp437(ch) : std::nullopt;
  keys.push_back(ordinary(code ? *code : kUntypable));
}

}  // namespace platform
