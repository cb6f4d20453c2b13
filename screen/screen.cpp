/*
 * Moves, hides and restores the cursor; cursor_off must run before cursor_on.
 */
#include "screen/screen.h"

#include "platform/pc.h"
#include "toolkit/toolkit.h"

void locate(std::uint8_t column, std::uint8_t row) {
  // The service counts from 0 and takes the row first: locate(1, 1) passes 0, 0.
  platform::pc().int10_set_cursor_position(video_page, static_cast<std::uint8_t>(row - 1),
                                           static_cast<std::uint8_t>(column - 1));
}

void cursor_off() {
  const platform::CursorInfo info = platform::pc().int10_read_cursor(0);
  start_line = info.start_line;
  stop_line = info.end_line;
  platform::pc().int10_set_cursor_shape(0x14, 0);
}

void cursor_on() {
  platform::pc().int10_set_cursor_shape(start_line, stop_line);
}
