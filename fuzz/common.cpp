/*
 * Gives the fuzz targets a scratch directory, a program reset between inputs, and small helpers
 * for keys and console checks. The first call of scratch_dir records the start directory, makes
 * the scratch one and registers its removal; InScratchDir and the file functions all go through
 * it.
 */
#include "fuzz/common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "mylib/menu.h"
#include "timbrale/state.h"
#include "toolkit/toolkit.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

std::string make_scratch_dir() {
  std::string pattern = (fs::temp_directory_path() / "timbrale-fuzz-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

// The directory the fuzzer was started in, where it keeps its corpus and
// writes its findings. Never destroyed, like the scratch directory, so
// that the exit handler can still use both.
const std::string& start_dir() {
  static const std::string* const dir = new std::string(fs::current_path().string());
  return *dir;
}

void remove_scratch_dir() {
  std::error_code error;
  // Leaves the directory before deleting it. Errors are ignored, as this runs while the process is
  // ending.
  fs::current_path(start_dir(), error);
  fs::remove_all(scratch_dir(), error);
}

}  // namespace

const std::string& scratch_dir() {
  static const std::string* const dir = [] {
    // Must come before any change of directory, since start_dir keeps whatever is current at its
    // first call.
    start_dir();
    const auto* made = new std::string(make_scratch_dir());
    std::atexit(remove_scratch_dir);
    on_failure(remove_scratch_dir);  // back in the start directory, where libFuzzer saves the input
    return made;
  }();
  return *dir;
}

InScratchDir::InScratchDir() {
  fs::current_path(scratch_dir());
}

InScratchDir::~InScratchDir() {
  // The error code keeps a failure from throwing out of the destructor.
  std::error_code error;
  fs::current_path(start_dir(), error);
}

void write_file(const std::string& name, std::string_view contents) {
  std::ofstream out(fs::path(scratch_dir()) / name, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

void remove_file(const std::string& name) {
  std::error_code error;
  fs::remove(fs::path(scratch_dir()) / name, error);
}

void reset_program() {
  reset_state();
  reset_toolkit_settings();
  reset_menu_engine();
}

std::vector<platform::Key> keys_from_bytes(std::string_view bytes) {
  std::vector<platform::Key> keys;
  keys.reserve(bytes.size());
  for (const char byte : bytes) {
    // Where char is signed, a byte such as 0xC8 would be negative and pass for an ordinary key
    // without this cast.
    const auto code = static_cast<std::uint8_t>(byte);
    keys.push_back(code < 0x80 ? platform::ordinary(code)
                               : platform::extended(static_cast<std::uint8_t>(code - 0x80)));
  }
  return keys;
}

bool stdout_ends_with(const platform::Pc& pc, std::string_view tail) {
  const std::string& out = pc.stdout_bytes();
  // The size is compared first because the unsigned subtraction would wrap on output shorter than
  // tail.
  return out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
}

bool cursor_on_screen(const platform::Pc& pc) {
  return pc.cursor_column() >= 1 && pc.cursor_column() <= platform::kColumns && pc.cursor_row() >= 1 &&
         pc.cursor_row() <= platform::kRows;
}

}  // namespace fuzz
