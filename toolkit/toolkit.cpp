/*
 * Holds the toolkit's shared settings and sends its colour and clear-screen sequences through the
 * platform's console calls.
 */
#include "toolkit/toolkit.h"

#include "platform/pc.h"

std::uint16_t video_buffer = 0xB800;
std::uint8_t snow_protect = 1;
std::uint8_t beep_on = 1;
std::uint8_t video_page = 0;
std::uint8_t error_code = 0;
std::uint8_t start_line = 0;
std::uint8_t stop_line = 0;

// Repeats the initialisers above, so a changed start value must be changed in both places.
void reset_toolkit_settings() {
  video_buffer = 0xB800;
  snow_protect = 1;
  beep_on = 1;
  video_page = 0;
  error_code = 0;
  start_line = 0;
  stop_line = 0;
}

void setcolor(int foreground, int background, int mode) {
  platform::con_printf("\x1b[%i;%i;%im", foreground, background, mode);
}

void cls() {
  platform::con_puts("\x1b[2J");
}
