// The console toolkit's global settings, and the two colour and clearing
// routines that write escape sequences to standard output.
#pragma once

#include <cstdint>

// Segment of text video memory.
extern std::uint16_t video_buffer;
// 1: every cell store of char_box and draw_box waits for a retrace.
extern std::uint8_t snow_protect;
// 1: keys refused by edit_line and input_integer sound the bell.
extern std::uint8_t beep_on;
// Display page on which locate places the cursor.
extern std::uint8_t video_page;
// Status left by draw_box, edit_line and copy_part; 0 is success.
extern std::uint8_t error_code;
// The cursor shape as cursor_off found it.
extern std::uint8_t start_line;
extern std::uint8_t stop_line;

// Puts every setting back to its initial value.
void reset_toolkit_settings();

// Sends ESC [fg;bg;mode m to standard output.
void setcolor(int foreground, int background, int mode);
// Sends ESC [2J: the console clears in the colours last set.
void cls();
