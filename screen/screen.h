// Cursor placement and shape, through the BIOS video service.
#pragma once

#include <cstdint>

// Places the cursor at (column, row), both counted from 1.
void locate(std::uint8_t column, std::uint8_t row);
// Saves the cursor shape in start_line and stop_line and hides the cursor.
void cursor_off();
// Restores the shape saved by the last cursor_off.
void cursor_on();
