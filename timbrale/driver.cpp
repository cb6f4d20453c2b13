#include "timbrale/driver.h"

#include "keyboard/keyboard.h"
#include "mylib/menu.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "timbrale/files.h"
#include "timbrale/setup.h"
#include "timbrale/state.h"
#include "toolkit/colours.h"
#include "toolkit/toolkit.h"

namespace {

constexpr std::int16_t kEndItem = 4;  // the main menu's item that ends the program
constexpr std::int16_t kAgain = 99;   // show the main menu again

// Shown on a cleared screen when the program cannot go on; waits for a line,
// or Ctrl+C.
void fatal_message(const char* text) {
  cls();
  platform::con_puts(text);
  try {
    platform::pc().read_stdin_char();
  } catch (const platform::EndRequested&) {
  }
}

void guard_message() {
  locate(12, 19);
  platform::con_puts("No SYSEX File Loaded Yet, Do that first!!!");
  wait_key();
}

// The main menu and what its item does, to the end of the handler; false
// when there is no main menu.
bool main_menu_pass() {
  retcode = static_cast<std::int16_t>(dispmenu(0, "tmbrmain"));
  if (retcode == kMenuNotFound) return false;
  if (retcode == 1) {
    loadfile();
    retcode = kAgain;
  }
  if (retcode == 2) {
    if (loadflag != 0) {
      dogens();
    } else {
      guard_message();
    }
    retcode = kAgain;
  }
  if (retcode == 3) {
    if (loadflag != 0) {
      savefile();
    } else {
      guard_message();
    }
    retcode = kAgain;
  }
  return true;
}

// The exit menu's answer: its item 1 (or no such menu) goes back to the main
// menu, anything else ends; Ctrl+C in it ends too.
std::int16_t exit_menu() {
  try {
    const auto code = static_cast<std::int16_t>(dispmenu(0, "tmbrexit"));
    return code == 1 ? kAgain : code;
  } catch (const platform::EndRequested&) {
    setcolor(kNormal);
    return kEndItem;
  }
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

// Ctrl+C anywhere is taken as main-menu item 4: the screen it was pressed
// in is left as it stands (each screen changes the program's state only
// once its input is complete), with the colours back to normal.
Ending run_timbrale() {
  platform::pc().set_end_on_ctrl_c(true);
  if (!init()) return Ending::MenuFileMissing;
  do {
    bool found = true;
    try {
      found = main_menu_pass();
    } catch (const platform::EndRequested&) {
      setcolor(kNormal);
      retcode = kEndItem;
    }
    if (!found) {
      // Asking again would never end: without a main menu there is nothing to do.
      fatal_message("\n\n\n   TIMBRALE  Main Menu Not Found in Menu File");
      return Ending::MainMenuMissing;
    }
    if (retcode == kEndItem && saveflag != 0) retcode = exit_menu();
  } while (retcode == kAgain);
  cls();
  return Ending::Normal;
}
