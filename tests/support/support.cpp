/*
 * Gives tests throwaway directories, a reset program and readable views of the headless screen. A
 * run resets the program-wide state, lets the test adjust it, builds a machine around the key
 * script and enters the program. The machine comes back with the result, so the screen and bell
 * checks can read it afterwards. State, toolkit settings and menu engine belong to the whole
 * process, so what one test leaves there lasts until the next reset.
 */
#include "tests/support/support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "mylib/menu.h"
#include "timbrale/state.h"
#include "toolkit/toolkit.h"

namespace testing_support {

fs::path data_dir() {
  return fs::path(TIMBRALE_SOURCE_DIR) / "data";
}
fs::path fixture_dir() {
  return fs::path(TIMBRALE_SOURCE_DIR) / "tests" / "fixtures";
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "timbrale-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern holds the real directory name only after
  // this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code error;
  // Make read-only directories made by a test removable again.
  for (const auto& entry : fs::recursive_directory_iterator(path_, error))
    if (entry.is_directory(error))
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
  // The iterator visits what is inside path_ but not path_ itself, so the top directory needs its
  // own step before removal.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path_, error);
}

fs::path TempDir::write(const std::string& name, std::string_view contents) const {
  const fs::path file = path_ / name;
  std::ofstream out(file, std::ios::binary);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  return file;
}

fs::path TempDir::write(const std::string& name, const std::vector<std::uint8_t>& contents) const {
  return write(name, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

std::vector<std::uint8_t> TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  // Stream-buffer iterators keep whitespace bytes; a file that cannot be opened gives an empty
  // vector, the same as an empty file.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::exists(const std::string& name) const {
  // symlink_status does not follow links, so a dangling symbolic link counts as existing.
  return fs::exists(fs::symlink_status(path_ / name));
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

ScopedCwd::ScopedCwd(const fs::path& directory) : previous_(fs::current_path()) {
  fs::current_path(directory);
}

ScopedCwd::~ScopedCwd() {
  std::error_code error;
  fs::current_path(previous_, error);
}

void reset_program() {
  reset_state();
  reset_toolkit_settings();
  reset_menu_engine();
}

void load_menus(const TempDir& dir, std::string_view definitions) {
  dir.write("TIMBRALE.h", definitions);
  set_menu_directories({dir.path().string()});
  if (dispmenu(1, "TIMBRALE") == kMenuFileMissing) throw std::runtime_error("menu file not loaded");
}

ProgramRun run_program(std::string_view script, std::vector<std::string> menu_dirs,
                       const std::function<void()>& prepare) {
  // The reset must come before prepare, or it would wipe the settings prepare makes.
  reset_program();
  if (prepare) prepare();
  if (menu_dirs.empty()) menu_dirs = {"", data_dir().string()};
  ProgramRun run;
  run.pc = std::make_unique<platform::HeadlessPc>(script);
  set_menu_directories(std::move(menu_dirs));
  try {
    run.ending = run_timbrale();
    run.ended = true;
  } catch (const platform::KeysExhausted&) {
    // ending keeps its default Normal here, so it means something only when ended is true.
    run.ended = false;
  }
  return run;
}

std::string trimmed_row(const platform::Pc& pc, int row) {
  std::string text = platform::screen_row(pc, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string screen_dump(const platform::Pc& pc) {
  std::string dump;
  for (int row = 1; row <= platform::kRows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", row);
    dump += label + platform::screen_row(pc, row) + "|\n";
  }
  return dump;
}

::testing::AssertionResult screen_rows_are(const platform::Pc& pc, int first_row,
                                           const std::vector<std::string>& expected) {
  std::string differences;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int row = first_row + static_cast<int>(i);
    // Trailing blanks are cut from the screen's side only, so an expected row that ends in a blank
    // can never match.
    const std::string actual = trimmed_row(pc, row);
    if (actual != expected[i])
      differences += "row " + std::to_string(row) + "\n  expected: |" + expected[i] + "|\n  actual:   |" +
                     actual + "|\n";
  }
  if (differences.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differences << "screen:\n" << screen_dump(pc);
}

platform::Key BellOffAfterFirstKey::wait_key(const platform::Pc& pc) {
  // Cleared before the key is handed over: a routine that read beep_on before asking for its first
  // key still has the old value, one that reads it later sees 0.
  beep_on = 0;
  return ScriptBackend::wait_key(pc);
}

int bells_in_stdout(const platform::Pc& pc) {
  const std::string& out = pc.stdout_bytes();
  return static_cast<int>(std::count(out.begin(), out.end(), '\a'));
}

}  // namespace testing_support
