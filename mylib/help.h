// Help screens (F1 in a menu): the help references of a menu and the help
// file drawn in its box.
#pragma once

#include <cstdint>

// The help entries of a menu: helpsel holds the selection served (the
// selection number minus 1); these two values have a meaning of their own.
constexpr std::uint8_t kNoHelp = 255;        // an empty entry
constexpr std::uint8_t kAllSelections = 30;  // the number 31: serves every selection
constexpr int kHelpEntries = 30;

constexpr char kHelpNotAvailable[] = "   Help Not Available For This Selection!!!  ";
constexpr char kHelpFileMissing[] = "    Could not open Help File or Not Found!!!   ";
constexpr int kHelpMessageBlanks = 48;

// The colours and frame attribute of the menu a help screen belongs to.
struct MenuLook {
  int menufg;
  int menubg;
  int titlefg;
  int titlebg;
  std::uint8_t boxattr;
};

// The first of the kHelpEntries entries that serves selection cursel, or -1.
int find_help_entry(const std::uint8_t* helpsel, int cursel);

// Opens <base>.hlp beside the menu-definition file and draws it; false when
// it cannot be opened.
bool show_help_file(const char* base, const MenuLook& look);
