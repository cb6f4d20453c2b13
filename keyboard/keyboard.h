// Keyboard entry: a single-line field editor, a right-aligned integer entry
// field, and a wait for one key press.
#pragma once

#include <cstdint>

// Edits buffer in place in a field of width cells at (column, row).
void edit_line(char* buffer, std::uint8_t column, std::uint8_t row, std::uint8_t attribute,
               std::uint8_t width, std::uint8_t start_index, std::uint8_t exit_key, std::uint8_t exit_kind,
               std::uint8_t case_mode);

// Reads a signed number of at most digits digits, shown right-aligned at (column, row).
void input_integer(std::uint8_t column, std::uint8_t row, std::uint8_t attribute, std::uint8_t digits,
                   char* buffer);

// Waits for one key press, read without echo; an extended key's second code
// is read too. The key is discarded.
void wait_key();
