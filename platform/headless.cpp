/*
 * Turns a key script into a list of keys, hands them out one per wait, and reads the screen back
 * as UTF-8 text. HeadlessPc parses the script before the machine is set up, so a bad script throws
 * from its constructor. Later waits consume the list in order until it runs out. The screen
 * readers build on each other: lines from rows, rows from converted cells.
 */
#include "platform/headless.h"

#include <cctype>
#include <charconv>
#include <map>

#include "platform/cp437.h"

namespace platform {

namespace {

const std::map<std::string, Key, std::less<>>& named_keys() {
  static const std::map<std::string, Key, std::less<>> names = {
      {"Enter", ordinary(13)},
      {"Esc", ordinary(27)},
      {"Tab", ordinary(9)},
      {"BS", ordinary(8)},
      {"Del", extended(scan::Delete)},
      {"Up", extended(scan::Up)},
      {"Down", extended(scan::Down)},
      {"Left", extended(scan::Left)},
      {"Right", extended(scan::Right)},
      {"Home", extended(scan::Home)},
      {"End", extended(scan::End)},
      {"PgUp", extended(scan::PgUp)},
      {"PgDn", extended(scan::PgDn)},
      {"Ins", extended(scan::Insert)},
      {"CtrlLeft", extended(scan::CtrlLeft)},
      {"CtrlRight", extended(scan::CtrlRight)},
      {"ShiftTab", extended(scan::ShiftTab)},
  };
  return names;
}

// Trailing characters, an empty text or a value outside 0 to 255 throw: 12x and 256 both fail.
int parse_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255)
    throw std::invalid_argument("bad key number in script: " + std::string(text));
  return value;
}

Key parse_name(std::string_view name) {
  const auto& names = named_keys();
  if (const auto it = names.find(name); it != names.end()) return it->second;
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    const int n = parse_number(name.substr(1));
    // F3 gives scan::F1 + 2; F0 and F11 match no later form and end in the final throw.
    if (n >= 1 && n <= 10) return extended(static_cast<std::uint8_t>(scan::F1 + n - 1));
  }
  // Case is ignored: Ctrl+c and Ctrl+C both give 'C' - 'A' + 1 = 3.
  if (name.size() == 6 && name.substr(0, 5) == "Ctrl+" && std::isalpha(static_cast<unsigned char>(name[5])))
    return ordinary(static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(name[5])) - 'A' + 1));
  if (name.size() > 1 && name[0] == '#')
    return ordinary(static_cast<std::uint8_t>(parse_number(name.substr(1))));
  if (name.size() > 4 && name.substr(0, 4) == "ext ")
    return extended(static_cast<std::uint8_t>(parse_number(name.substr(4))));
  throw std::invalid_argument("unknown key in script: {" + std::string(name) + "}");
}

}  // namespace

std::vector<Key> parse_keys(std::string_view script) {
  std::vector<Key> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    // Tested before the named form, or {{ would be read as the start of a name.
    if (c == '{' && i + 1 < script.size() && script[i + 1] == '{') {
      keys.push_back(ordinary('{'));
      ++i;
    } else if (c == '{') {
      const std::size_t close = script.find('}', i);
      if (close == std::string_view::npos) throw std::invalid_argument("unclosed { in key script");
      keys.push_back(parse_name(script.substr(i + 1, close - i - 1)));
      i = close;
    } else {
      keys.push_back(ordinary(static_cast<std::uint8_t>(c)));
    }
  }
  return keys;
}

Key ScriptBackend::wait_key(const Pc& /*pc*/) {
  // Counted before the check, so a wait that throws counts too.
  ++waits_;
  if (next_ >= keys_.size()) throw KeysExhausted();
  return keys_[next_++];
}

// machine_ owns the backend and script_ only points to it; script_ is declared first, so it is set
// before machine_ uses it.
HeadlessPc::HeadlessPc(std::string_view script)
    : script_(new ScriptBackend(parse_keys(script))), machine_(std::unique_ptr<Backend>(script_)) {}

std::string screen_text(const Pc& pc, int column, int row, int width) {
  std::string text;
  // Stops at the last column, so the text can cover fewer cells than width.
  for (int c = column; c < column + width && c <= kColumns; ++c) text += cp437_to_utf8(pc.cell(c, row).ch);
  return text;
}

std::string screen_row(const Pc& pc, int row) {
  return screen_text(pc, 1, row, kColumns);
}

std::vector<std::string> screen_lines(const Pc& pc) {
  std::vector<std::string> lines;
  for (int row = 1; row <= kRows; ++row) lines.push_back(screen_row(pc, row));
  return lines;
}

}  // namespace platform
