// Reading the fixed columns of a menu-definition or help-file line.
#pragma once

#include <cstdint>

// The number in width columns from first on (0 when the field lies beyond the line).
int number_field(const char* line, std::uint8_t first, std::uint8_t width);
// The record kind in column 0.
int line_kind(const char* line);
