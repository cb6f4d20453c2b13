// A whole working session in a scratch directory, with the shipped menu and
// help files: the demo bank is loaded through the load screen, the set-up
// screen gets the input as its keys (a byte below 0x80 is that key, one from
// 0x80 on an extended key; see fuzz/common.h) until they run out, a
// generation run follows with the settings it left, and the output bank is
// saved through the save screen under the offered name, then once more.
// Checked: the set-up screen leaves the loaded bank alone and only program
// numbers as settings; the run changes only the target rows; the saved file
// is the complete dump of the output bank with the loaded header; the second
// save is refused and changes nothing; nothing else is left in the directory.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common.h"
#include "mylib/menu.h"
#include "platform/headless.h"
#include "timbrale/dumpfile.h"
#include "timbrale/files.h"
#include "timbrale/run.h"
#include "timbrale/setup.h"
#include "timbrale/state.h"
#include "tools/demo_bank.h"

namespace {

constexpr const char* kSaved = "savefile.syx";  // the name the save screen offers

std::time_t fixed_clock() {
  return 1234567890;
}

struct Machine {
  platform::ScriptBackend* keys;
  platform::ScopedPc pc;
  explicit Machine(std::vector<platform::Key> script)
      : keys(new platform::ScriptBackend(std::move(script))), pc(std::unique_ptr<platform::Backend>(keys)) {}
};

void run_screen(void (*screen)(), std::string_view script, const char* what) {
  Machine machine(platform::parse_keys(script));
  try {
    screen();
  } catch (const platform::KeysExhausted&) {
    fuzz::fail(__FILE__, __LINE__, "the screen returned", std::string(what) + ": the keys ran out");
  }
}

std::vector<std::string> entries() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  FUZZ_CHECK(dir != nullptr, "the scratch directory cannot be read");
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> read_file(const char* name) {
  std::uint8_t buffer[kBufferBytes];
  std::int32_t count = 0;
  Bank bank;
  FUZZ_CHECK(read_dump(name, buffer, count, bank).outcome == LoadOutcome::Loaded,
             std::string(name) + " is no good dump file");
  return std::vector<std::uint8_t>(buffer, buffer + count);
}

FUZZ_ORACLE bool rows_equal(const Bank& a, const Bank& b, int row) {
  return std::memcmp(a[row], b[row], kProgramBytes) == 0;
}

FUZZ_ORACLE bool is_program(int number) {
  return number >= 0 && number < kPrograms;
}

void begin_session(const std::vector<std::uint8_t>& demo) {
  fuzz::reset_program();
  set_clock(fixed_clock);
  set_menu_directories({TIMBRALE_DATA_DIR});
  fuzz::remove_file(kSaved);
  fuzz::write_file("tempfile.syx", std::string_view(reinterpret_cast<const char*>(demo.data()), demo.size()));
  Machine machine({});
  FUZZ_CHECK(dispmenu(1, "TIMBRALE") != kMenuFileMissing, "the shipped menu file was not loaded");
}

void set_up(std::string_view keys) {
  Bank loaded;
  std::memcpy(loaded, parm, sizeof loaded);
  Machine machine(fuzz::keys_from_bytes(keys));
  try {
    dogens();
  } catch (const platform::KeysExhausted&) {
    // The keys ran out somewhere on the screen: the settings stay as they are.
  }
  FUZZ_CHECK(fuzz::cursor_on_screen(*machine.pc), "cursor off the screen");
  FUZZ_CHECK(std::memcmp(loaded, parm, sizeof loaded) == 0, "the set-up screen changed the loaded bank");
  FUZZ_CHECK(
      is_program(model) && is_program(startarg) && is_program(endtarg),
      "settings " + std::to_string(model) + " " + std::to_string(startarg) + " " + std::to_string(endtarg));
}

void generate() {
  Bank before;
  std::memcpy(before, parm2, sizeof before);
  doit();
  FUZZ_CHECK(saveflag == 1, "a run left saveflag " + std::to_string(saveflag));
  for (int row = 0; row < kPrograms; ++row)
    if (row < startarg || row > endtarg)
      FUZZ_CHECK(rows_equal(before, parm2, row), "the run changed program " + std::to_string(row));
}

void save_twice(const std::vector<std::uint8_t>& demo) {
  run_screen(savefile, "{Enter} ", "first save");
  FUZZ_CHECK(saveflag == 0, "the save did not clear saveflag");
  const std::vector<std::uint8_t> saved = read_file(kSaved);
  FUZZ_CHECK(saved.size() == static_cast<std::size_t>(kDumpBytes), "saved " + std::to_string(saved.size()));
  FUZZ_CHECK(std::equal(demo.begin(), demo.begin() + kHeaderBytes, saved.begin()), "the header changed");
  Bank reloaded;
  FUZZ_CHECK(check_dump(saved.data(), kDumpBytes, reloaded) == LoadOutcome::Loaded,
             "the saved file fails its checks");
  FUZZ_CHECK(std::memcmp(reloaded, parm2, sizeof reloaded) == 0,
             "the saved file does not hold the output bank");

  run_screen(savefile, "{Enter} ", "second save");
  FUZZ_CHECK(read_file(kSaved) == saved, "the second save changed the saved file");
  const std::vector<std::string> expected = {kSaved, "tempfile.syx"};
  FUZZ_CHECK(entries() == expected, "the directory holds other files after saving");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> demo = make_demo_image();
  const fuzz::InScratchDir here;
  begin_session(demo);
  run_screen(loadfile, "{Enter} ", "load");
  FUZZ_CHECK(loadflag == 1, "the demo bank did not load");

  set_up(std::string_view(reinterpret_cast<const char*>(data), size));
  generate();
  save_twice(demo);
  return 0;
}
