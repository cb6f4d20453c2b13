// The program driver: start-up, the main-menu loop and the end.
#pragma once

enum class Ending {
  Normal,           // the user ended the program
  MenuFileMissing,  // the menu-definition file could not be opened
  MainMenuMissing,  // the menu-definition file has no main menu
};

// Runs start-up, the main-menu loop and the final screen clear.
Ending run_timbrale();

// Has the menu engine load the menu definitions; false when they cannot be
// read, after the user has seen the message and pressed Enter.
bool init();
