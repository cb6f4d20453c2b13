#include "timbrale/driver.h"

#include "keyboard/keyboard.h"
#include "mylib/menu.h"
#include "mylib/toolkit.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "timbrale/files.h"
#include "timbrale/setup.h"
#include "timbrale/state.h"

namespace {

// Shown on a cleared screen when the program cannot go on; waits for a line.
void fatal_message(const char* text) {
  cls();
  platform::con_puts(text);
  platform::pc().read_stdin_char();
}

void guard_message() {
  locate(12, 19);
  platform::con_puts("No SYSEX File Loaded Yet, Do that first!!!");
  wait_key();
}

}  // namespace

bool init() {
  retcode = static_cast<std::int16_t>(dispmenu(1, "TIMBRALE"));
  if (retcode == kMenuFileMissing) {
    fatal_message("\n\n\n   TIMBRALE  Menu File Not Found");
    return false;
  }
  return true;
}

Ending run_timbrale() {
  if (!init()) return Ending::MenuFileMissing;
  do {
    retcode = static_cast<std::int16_t>(dispmenu(0, "tmbrmain"));
    if (retcode == kMenuNotFound) {
      // Asking again would never end: without a main menu there is nothing to do.
      fatal_message("\n\n\n   TIMBRALE  Main Menu Not Found in Menu File");
      return Ending::MainMenuMissing;
    }
    if (retcode == 1) {
      loadfile();
      retcode = 99;
    }
    if (retcode == 2) {
      if (loadflag != 0) {
        dogens();
      } else {
        guard_message();
      }
      retcode = 99;
    }
    if (retcode == 3) {
      if (loadflag != 0) {
        savefile();
      } else {
        guard_message();
      }
      retcode = 99;
    }
    if (retcode == 4 && saveflag != 0) {
      retcode = static_cast<std::int16_t>(dispmenu(0, "tmbrexit"));
      if (retcode == 1) retcode = 99;
    }
  } while (retcode == 99);
  cls();
  return Ending::Normal;
}
