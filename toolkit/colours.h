// The colours of the screens by what they are for: the SGR codes that
// setcolor sends, and the cell attributes of the fields typed into.
#pragma once

#include <cstdint>

#include "toolkit/toolkit.h"

// What setcolor's mode sets besides the two colours.
inline constexpr int kEveryRenditionOff = 0;  // blinking and brightness off, grey on black first
inline constexpr int kBright = 1;
inline constexpr int kBlinking = 5;

// One setcolor call: a foreground and a background (SGR 30 to 37, 40 to 47)
// and a mode.
struct Attribute {
  int foreground;
  int background;
  int mode;
};

// A foreground and a background set afresh (set_colours_afresh).
struct Colours {
  int foreground;
  int background;
};

// Grey on black with every rendition off: the console's own colours, set
// after every menu and on the way out.
inline constexpr Attribute kNormal{.foreground = 37, .background = 40, .mode = kEveryRenditionOff};
// The highlighted item of a menu, and the set-up screen's number prompt:
// bright yellow on black.
inline constexpr Attribute kHighlight{.foreground = 33, .background = 40, .mode = kBright};
// A menu's message (an invalid selection, no help): yellow on red, blinking.
inline constexpr Attribute kMenuMessage{.foreground = 33, .background = 41, .mode = kBlinking};
// What the load, save and set-up screens write over their menus themselves
// (the file prompt, the program list, the status line): 13 is no colour, so
// the grey that every rendition off leaves stays, made bright, on blue.
inline constexpr Colours kScreenText{.foreground = 13, .background = 44};

// Cell attributes (background in the high four bits, foreground in the low):
// the fields the keyboard's editors show, the inside of a help box.
inline constexpr std::uint8_t kNameField = 0x0E;    // a file name typed: yellow on black
inline constexpr std::uint8_t kNumberField = 0x0A;  // a program number typed: light green on black
inline constexpr std::uint8_t kHelpText = 0x07;     // the inside of a help box: light grey on black

// The evolving session's screen (timbrale evolve --screen), by cell
// attributes. A candidate's cell is on blue as the set-up screen's names
// are, the one under the cursor on black (so that a monochrome terminal,
// which shows blue as reverse video, shows it plain among the others).
inline constexpr std::uint8_t kGridGround = 0x11;        // around the cells: blue on blue
inline constexpr std::uint8_t kGridCell = 0x1F;          // a candidate, its frame and words: bright white on blue
inline constexpr std::uint8_t kGridDropped = 0x17;       // a dropped candidate: grey on blue
inline constexpr std::uint8_t kGridRank = 0x1E;          // its rank among the picks: bright yellow on blue
inline constexpr std::uint8_t kGridKept = 0x1A;          // where it is kept: light green on blue
inline constexpr std::uint8_t kGridCursorCell = 0x0F;    // the candidate under the cursor: bright white on black
inline constexpr std::uint8_t kGridCursorFrame = 0x0E;   // its double frame and rank: bright yellow on black
inline constexpr std::uint8_t kGridCursorDropped = 0x07;  // dropped: grey on black
inline constexpr std::uint8_t kGridCursorKept = 0x0A;    // kept: light green on black
inline constexpr std::uint8_t kGridStatus = 0x30;        // the status rows: black on cyan
inline constexpr std::uint8_t kGridMessage = 0x07;       // a line of the session: grey on black
inline constexpr std::uint8_t kGridNotice = 0x0F;        // a notice: bright white on black
inline constexpr std::uint8_t kGridError = 0x4E;         // what was refused: yellow on red
inline constexpr std::uint8_t kGridKeyName = 0x0E;       // a key in the key line: bright yellow on black
inline constexpr std::uint8_t kGridKeyWords = 0x07;      // what it does: grey on black

inline void setcolor(const Attribute& attribute) {
  setcolor(attribute.foreground, attribute.background, attribute.mode);
}

// Every rendition off first (blinking included), then the colours bright.
inline void set_colours_afresh(const Colours& colours) {
  setcolor(colours.foreground, colours.background, kEveryRenditionOff);
  setcolor(colours.foreground, colours.background, kBright);
}
