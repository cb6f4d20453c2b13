// Showing a menu and letting the user choose.
#include "mylib/menu.h"
#include "mylib/toolkit.h"

// Placeholder until the menu screens are built: finds the menu, draws nothing.
int show_menu(int /*mode*/, const char* name) {
  const bool found = find_menu(name);
  setcolor(37, 40, 0);
  return found ? kNothingToChoose : kMenuNotFound;
}
