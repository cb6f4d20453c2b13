// The menu engine: menus, their texts, places, colours and frames come from
// the menu-definition file, read once into a chain of lines (menufile.h).
#pragma once

#include "mylib/menufile.h"

// Return codes of dispmenu besides the number of the item chosen (and
// kMenuFileMissing from mode 1).
constexpr int kNothingToChoose = 97;
constexpr int kMenuNotFound = 99;

// Mode 1 loads the menu-definition file <name>.h; mode 2 draws the menu
// named name and returns; any other mode draws it and lets the user choose.
int dispmenu(int mode, const char* name);
