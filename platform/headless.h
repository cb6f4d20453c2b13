// The headless machine for tests: keys come from a script, and the screen,
// the cursor and what reached standard output can be read back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace platform {

// Parses a key script: characters stand for themselves, and braces name
// other keys: {Enter} {Esc} {Tab} {BS} {Del} {F1}..{F10} {Up} {Down} {Left}
// {Right} {Home} {End} {PgUp} {PgDn} {Ins} {CtrlLeft} {CtrlRight} {ShiftTab},
// {Ctrl+X} for a control character, {#N} for character code N, {ext N} for
// extended code N, and {{ for a brace. Throws std::invalid_argument on a
// name it does not know.
std::vector<Key> parse_keys(std::string_view script);

class ScriptBackend : public Backend {
 public:
  explicit ScriptBackend(std::vector<Key> keys) : keys_(std::move(keys)) {}
  Key wait_key(const Pc& pc) override;
  std::size_t keys_left() const { return keys_.size() - next_; }
  int waits() const { return waits_; }

 private:
  std::vector<Key> keys_;
  std::size_t next_ = 0;
  int waits_ = 0;
};

// A headless machine, installed while it lives.
class HeadlessPc {
 public:
  explicit HeadlessPc(std::string_view script = "");
  Pc& operator*() { return *machine_; }
  Pc* operator->() { return &*machine_; }
  ScriptBackend& keys() { return *script_; }

 private:
  ScriptBackend* script_;
  ScopedPc machine_;
};

// One screen row (1-based) as UTF-8 text, all 80 cells.
std::string screen_row(const Pc& pc, int row);
// The whole screen, 25 rows.
std::vector<std::string> screen_lines(const Pc& pc);
// Columns first to last of a row, as UTF-8 text.
std::string screen_text(const Pc& pc, int column, int row, int width);

}  // namespace platform
