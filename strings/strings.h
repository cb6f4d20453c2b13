// General string routines.
#pragma once

#include <cstdint>

// Copies at most width characters of source, from position first on, into
// dest (which holds width + 1 bytes) and terminates it. error_code becomes 0
// when exactly width characters were copied, 1 otherwise.
void copy_part(const char* source, char* dest, std::uint8_t first, std::uint8_t width);

// The value of a decimal number field: leading blanks skipped, one sign,
// digits up to the first non-digit; no digits read as 0. Values beyond the
// range of int are held at its ends.
int decimal_value(const char* text);
