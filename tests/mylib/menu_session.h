// Shared by the menu engine's tests: item lines of menu-definition files, and
// a headless machine on which menus are shown in turn with one key script.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mylib/menu.h"
#include "platform/headless.h"
#include "tests/support/support.h"

namespace menu_testing {

using testing_support::screen_dump;
using testing_support::TempDir;

// An item line: kind, row, column, text length and text.
inline std::string line(int kind, int row, int col, const std::string& text) {
  char fields[16];
  std::snprintf(fields, sizeof fields, "%d%02d%02d%02zu", kind, row, col, text.size());
  return fields + text + "\n";
}

// A headless machine with menu definitions loaded: menus are shown in turn
// on the same screen, with the keys of one script.
class Session {
 public:
  Session(const TempDir& dir, const std::string& definitions, std::string_view script) {
    testing_support::reset_program();
    pc_ = std::make_unique<platform::HeadlessPc>(script);
    testing_support::load_menus(dir, definitions);
    machine().clear_stdout();
  }
  ~Session() { reset_menu_engine(); }
  // The code returned, or nothing when the keys ran out while it waited.
  std::optional<int> show(int mode, const char* name) {
    try {
      return dispmenu(mode, name);
    } catch (const platform::KeysExhausted&) {
      return std::nullopt;
    }
  }
  platform::Pc& machine() { return **pc_; }
  platform::ScriptBackend& keys() { return pc_->keys(); }
  // What the menus sent to standard output after loading.
  std::string output() { return machine().stdout_bytes(); }
  std::string text(int column, int row, int width) {
    return platform::screen_text(machine(), column, row, width);
  }
  platform::Cell cell(int column, int row) { return machine().cell(column, row); }
  // Every cell of the text at (column, row) has the attribute.
  ::testing::AssertionResult text_is(int column, int row, const std::string& text, std::uint8_t attribute) {
    const std::string shown = this->text(column, row, static_cast<int>(text.size()));
    if (shown != text)
      return ::testing::AssertionFailure()
             << "at " << column << "," << row << ": |" << shown << "|, expected |" << text << "|\n"
             << screen_dump(machine());
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
      if (cell(column + i, row).attr != attribute)
        return ::testing::AssertionFailure()
               << "attribute at " << column + i << "," << row << " is " << int(cell(column + i, row).attr)
               << ", expected " << int(attribute);
    return ::testing::AssertionSuccess();
  }

 private:
  std::unique_ptr<platform::HeadlessPc> pc_;
};

inline int count_of(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

}  // namespace menu_testing
