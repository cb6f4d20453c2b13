// Helpers for the tests: temporary directories, a fresh program state, the
// headless program, and screen comparisons that print what a user would see.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "timbrale/driver.h"

namespace testing_support {

namespace fs = std::filesystem;

// The shipped data files, and the test fixtures, in the source tree.
fs::path data_dir();
fs::path fixture_dir();

// A fresh directory, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  fs::path write(const std::string& name, std::string_view contents) const;
  fs::path write(const std::string& name, const std::vector<std::uint8_t>& contents) const;
  std::vector<std::uint8_t> read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names of the entries in the directory, sorted.
  std::vector<std::string> entries() const;

 private:
  fs::path path_;
};

// Works in a directory while it lives, as the program does in the current one.
class ScopedCwd {
 public:
  explicit ScopedCwd(const fs::path& directory);
  ~ScopedCwd();
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  fs::path previous_;
};

// Puts the program-wide state, the toolkit settings and the menu engine back
// to how a fresh program starts.
void reset_program();

// Loads a menu-definition file (its text given here) into the engine as if
// it were TIMBRALE.h in dir; help files are looked for in dir too.
void load_menus(const TempDir& dir, std::string_view definitions);

// The headless program: started in a directory, fed a key script, run until
// it ends or the keys run out. The machine stays readable afterwards.
struct ProgramRun {
  std::unique_ptr<platform::HeadlessPc> pc;
  bool ended = false;  // false: the key script ran out first
  Ending ending = Ending::Normal;
  platform::Pc& machine() { return **pc; }
};
// Runs in the current directory, with the menu files of menu_dirs (default:
// the shipped data directory after the current one).
// prepare runs after the reset, before the program starts.
ProgramRun run_program(std::string_view script, std::vector<std::string> menu_dirs = {},
                       const std::function<void()>& prepare = {});

// Compares rows of the screen with the expected text (1-based row numbers);
// on a mismatch prints the whole screen.
::testing::AssertionResult screen_rows_are(const platform::Pc& pc, int first_row,
                                           const std::vector<std::string>& expected);
// The text of a row with trailing blanks removed.
std::string trimmed_row(const platform::Pc& pc, int row);
// The whole screen as text, for failure messages.
std::string screen_dump(const platform::Pc& pc);

// A key script that switches the bell setting (beep_on) off as soon as the
// first key is asked for, to tell when a routine reads the setting.
class BellOffAfterFirstKey : public platform::ScriptBackend {
 public:
  using ScriptBackend::ScriptBackend;
  platform::Key wait_key(const platform::Pc& pc) override;
};

// Number of BEL characters that reached standard output.
int bells_in_stdout(const platform::Pc& pc);

}  // namespace testing_support
