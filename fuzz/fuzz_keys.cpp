// The key decoder: any bytes as a terminal could send them. The first byte
// chooses a single-byte character set instead of UTF-8 (bit 0) and how many
// sequences of a terminal description to add (bits 1 to 3); each of those
// is a length byte, that many bytes and a key byte; the rest is what the
// terminal sends. Checked: the keys do not depend on how the bytes are cut
// into reads; each key is a plain character or an extended key of a known
// code; no more keys than bytes; nothing is held after a time-out; and
// printable ASCII without escapes comes out as itself.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/keydecode.h"

namespace {

struct Input {
  bool single_byte = false;
  std::vector<std::pair<std::string, platform::Key>> sequences;
  std::string_view bytes;
};

platform::Key key_from_byte(std::uint8_t byte) {
  return byte < 0x80 ? platform::ordinary(byte) : platform::extended(static_cast<std::uint8_t>(byte - 0x80));
}

Input split(std::string_view data) {
  Input input;
  if (data.empty()) return input;
  const auto options = static_cast<std::uint8_t>(data[0]);
  data.remove_prefix(1);
  input.single_byte = (options & 1) != 0;
  const int count = (options >> 1) & 7;
  for (int i = 0; i < count && data.size() >= 2; ++i) {
    const std::size_t length = static_cast<std::uint8_t>(data[0]) % 16;
    if (data.size() < length + 2) break;
    input.sequences.emplace_back(std::string(data.substr(1, length)),
                                 key_from_byte(static_cast<std::uint8_t>(data[length + 1])));
    data.remove_prefix(length + 2);
  }
  input.bytes = data;
  return input;
}

// Latin-1 for the upper half, as a terminal in an ISO 8859-1 locale sends it.
platform::KeyDecoder::HighHalf latin1() {
  platform::KeyDecoder::HighHalf half{};
  for (std::size_t i = 0; i < half.size(); ++i) half[i] = static_cast<char32_t>(0x80 + i);
  return half;
}

// A decoder set up as the input says; the codes of the extended keys it may
// give are added to known.
platform::KeyDecoder make_decoder(const Input& input, std::set<std::uint8_t>& known) {
  platform::KeyDecoder decoder;
  if (input.single_byte) decoder.use_single_byte_charset(latin1());
  for (const auto& [bytes, key] : input.sequences)
    if (key != platform::Key{} && decoder.add_sequence(bytes, key) && key.ch == 0) known.insert(key.scan);
  return decoder;
}

void append(std::vector<platform::Key>& keys, const std::vector<platform::Key>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
}

// The bytes fed in one read, then the time-out that follows the last.
std::vector<platform::Key> decode_whole(platform::KeyDecoder decoder, std::string_view bytes) {
  std::vector<platform::Key> keys = decoder.feed(bytes);
  append(keys, decoder.timed_out());
  FUZZ_CHECK(!decoder.waiting(), "bytes held after a time-out");
  return keys;
}

// The same bytes one read each.
std::vector<platform::Key> decode_bytewise(platform::KeyDecoder decoder, std::string_view bytes) {
  std::vector<platform::Key> keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) append(keys, decoder.feed(bytes.substr(i, 1)));
  append(keys, decoder.timed_out());
  return keys;
}

// Reads of uneven sizes, with a time-out after every read that leaves bytes
// held: as a slow terminal would deliver them.
std::vector<platform::Key> decode_with_pauses(platform::KeyDecoder decoder, std::string_view bytes) {
  std::vector<platform::Key> keys;
  std::size_t at = 0;
  for (std::size_t step = 1; at < bytes.size(); step = step % 7 + 1) {
    append(keys, decoder.feed(bytes.substr(at, step)));
    at += step;
    if (decoder.waiting()) append(keys, decoder.timed_out());
    FUZZ_CHECK(!decoder.waiting(), "bytes held after a time-out");
  }
  return keys;
}

std::string describe(const std::vector<platform::Key>& keys) {
  std::string text;
  for (const platform::Key& key : keys) text += std::to_string(key.ch) + "/" + std::to_string(key.scan) + " ";
  return text;
}

FUZZ_ORACLE void check_keys(const std::vector<platform::Key>& keys, std::size_t byte_count,
                            const std::set<std::uint8_t>& known, const char* how) {
  FUZZ_CHECK(keys.size() <= byte_count, std::string(how) + ": " + std::to_string(keys.size()) +
                                            " keys from " + std::to_string(byte_count) + " bytes");
  for (const platform::Key& key : keys) {
    if (key.ch != 0) {
      FUZZ_CHECK(key.scan == 0, std::string(how) + ": a character key with a scan code: " + describe(keys));
    } else {
      FUZZ_CHECK(known.count(key.scan) == 1,
                 std::string(how) + ": unknown extended code " + std::to_string(key.scan));
    }
  }
}

// Printable ASCII with no ESC in it: every byte is the key of that character.
FUZZ_ORACLE bool plain_ascii(std::string_view bytes) {
  for (const char c : bytes)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input input = split(std::string_view(reinterpret_cast<const char*>(data), size));

  std::set<std::uint8_t> known = {platform::scan::ShiftTab, platform::scan::Home,   platform::scan::Up,
                                  platform::scan::PgUp,     platform::scan::Left,   platform::scan::Right,
                                  platform::scan::End,      platform::scan::Down,   platform::scan::PgDn,
                                  platform::scan::Insert,   platform::scan::Delete, platform::scan::CtrlLeft,
                                  platform::scan::CtrlRight};
  for (std::uint8_t f = platform::scan::F1; f <= platform::scan::F10; ++f) known.insert(f);
  const platform::KeyDecoder decoder = make_decoder(input, known);

  const std::vector<platform::Key> whole = decode_whole(decoder, input.bytes);
  check_keys(whole, input.bytes.size(), known, "in one read");
  const std::vector<platform::Key> bytewise = decode_bytewise(decoder, input.bytes);
  FUZZ_CHECK(bytewise == whole,
             "one read gives " + describe(whole) + "; a read a byte gives " + describe(bytewise));
  check_keys(decode_with_pauses(decoder, input.bytes), input.bytes.size(), known, "with pauses");

  if (plain_ascii(input.bytes)) {
    std::vector<platform::Key> expected;
    for (const char c : input.bytes) expected.push_back(platform::ordinary(static_cast<std::uint8_t>(c)));
    FUZZ_CHECK(whole == expected, "plain text decoded as " + describe(whole));
  }
  return 0;
}
