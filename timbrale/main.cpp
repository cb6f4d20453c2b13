// The program's entry: with no arguments the full-screen program (the real
// terminal as the PC console, the places to look for the menu-definition
// file, the exit status); with arguments a command from the shell, to which
// it gives evolve's full screen on the real terminal.
#include <unistd.h>

#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/session_face.h"
#include "evolve_screen/grid_face.h"
#include "mylib/menu.h"
#include "platform/pc.h"
#include "platform/terminal.h"
#include "timbrale/driver.h"

#ifndef TIMBRALE_INSTALL_DATADIR
#define TIMBRALE_INSTALL_DATADIR "/usr/local/share/timbrale"
#endif

namespace {

namespace fs = std::filesystem;

fs::path executable_directory() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  return fs::path(path).parent_path();
}

// The current directory first; then TIMBRALE_DATADIR if it is set; then the
// build tree's copy of the data files (a program run from the build tree),
// the data directory beside an installed program, and the one set when the
// program was configured.
std::vector<std::string> menu_directories() {
  std::vector<std::string> directories = {""};
  if (const char* datadir = std::getenv("TIMBRALE_DATADIR"); datadir != nullptr && *datadir != '\0') {
    directories.emplace_back(datadir);
    return directories;
  }
  const fs::path exe = executable_directory();
  if (!exe.empty()) {
    if (fs::exists(exe / "data" / "TIMBRALE.h")) directories.push_back((exe / "data").string());
    if (exe.filename() == "bin") directories.push_back((exe.parent_path() / "share" / "timbrale").string());
  }
  directories.emplace_back(TIMBRALE_INSTALL_DATADIR);
  return directories;
}

std::string describe(const std::vector<std::string>& directories) {
  std::string text;
  for (const std::string& directory : directories) {
    if (!text.empty()) text += ", ";
    if (directory.empty()) {
      std::error_code error;
      text += "the current directory (" + fs::current_path(error).string() + ")";
    } else {
      text += directory;
    }
  }
  return text;
}

#ifdef TIMBRALE_CRASH_KEY
// A test build that crashes on F10, so that the terminal's restore after a
// crash can be tested: keys pass through from the terminal until F10, which
// raises a segmentation fault.
class CrashOnF10 final : public platform::Backend {
 public:
  explicit CrashOnF10(std::unique_ptr<platform::Backend> terminal) : terminal_(std::move(terminal)) {}
  platform::Key wait_key(const platform::Pc& pc) override {
    const platform::Key key = terminal_->wait_key(pc);
    if (key == platform::extended(platform::scan::F10)) std::raise(SIGSEGV);
    return key;
  }
  void bell() override { terminal_->bell(); }

 private:
  std::unique_ptr<platform::Backend> terminal_;
};
#endif

// The full-screen program on the real terminal, until it ends.
int run_full_screen() {
  std::string why;
  std::unique_ptr<platform::Backend> terminal = platform::open_terminal(why);
  if (!terminal) {
    std::fprintf(stderr, "timbrale: %s\n", why.c_str());
    return 2;
  }
#ifdef TIMBRALE_CRASH_KEY
  terminal = std::make_unique<CrashOnF10>(std::move(terminal));
#endif
  const std::vector<std::string> directories = menu_directories();
  set_menu_directories(directories);

  Ending ending;
  {
    platform::ScopedPc machine(std::move(terminal));
    ending = run_timbrale();
  }
  platform::restore_terminal();

  switch (ending) {
    case Ending::Normal:
      return 0;
    case Ending::MenuFileMissing:
      std::fprintf(stderr, "timbrale: menu-definition file TIMBRALE.h not found; looked in %s\n",
                   describe(directories).c_str());
      return 0;
    case Ending::MainMenuMissing:
      std::fprintf(stderr, "timbrale: %s has no menu named \"tmbrmain\"\n",
                   menu_file_path("TIMBRALE.h").c_str());
      return 1;
  }
  return 0;
}

// `evolve --screen` on the real terminal, whose key wait watches the
// session's stop guard, which answers the ending signals.
Result<std::unique_ptr<cli::SessionFace>> evolve_screen_face(const cli::EvolveOptions& options,
                                                             cli::SessionLog& log) {
  const auto terminal = [](int stop_fd, std::string& why) {
    return platform::open_terminal(why, {.stop_fd = stop_fd});
  };
  Result<std::unique_ptr<evolve_screen::GridFace>> face =
      evolve_screen::GridFace::open(options, log, terminal, STDIN_FILENO);
  if (!face) return face.fault();
  return std::unique_ptr<cli::SessionFace>(std::move(*face));
}

}  // namespace

int main(int argc, char* argv[]) {
  std::setlocale(LC_CTYPE, "");  // names are shown, and file names read, in the user's locale
  if (argc < 2) return run_full_screen();
  cli::set_screen_face(evolve_screen_face);
  return cli::run(argc, argv);
}
