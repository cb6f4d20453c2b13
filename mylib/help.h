// Help screens (F1 in a menu), and the clipped screen output that the menu
// and help screens share.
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

// Writes text through the console at (column, row), kept on that row: nothing
// is written when the place is off the screen, the text is cut at column 80,
// and the screen never scrolls.
void write_text(int column, int row, const char* text);
// Writes count blanks the same way.
void write_blanks(int column, int row, int count);
// Fills the part of a rectangle that lies on the screen (char_box with the
// sizes clipped, so that nothing wraps or spills past row 25).
void fill_cells(std::uint8_t character, int column, int row, int width, int height, std::uint8_t attribute);
