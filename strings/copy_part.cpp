/*
 * Cuts a field out of a text and reads a decimal number, both stopping at the terminating NUL.
 */
#include <climits>
#include <cstring>

#include "strings/strings.h"
#include "toolkit/toolkit.h"

void copy_part(const char* source, char* dest, std::uint8_t first, std::uint8_t width) {
  dest[0] = '\0';
  // Look no further than position first: the source may be long.
  std::size_t length = 0;
  while (length <= first && source[length] != '\0') ++length;
  // Position first must hold a character: in "ABC", first 2 passes, first 3 leaves dest empty.
  if (length < static_cast<std::size_t>(first) + 1 || width == 0) {
    error_code = 1;
    return;
  }
  std::uint8_t copied = 0;
  while (copied < width && source[first + copied] != '\0') {
    dest[copied] = source[first + copied];
    ++copied;
  }
  dest[copied] = '\0';
  // A short tail is kept: "ABC" from 1, width 5, gives "BC" and 1.
  error_code = copied == width ? 0 : 1;
}

int decimal_value(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
    ++text;
  bool negative = false;
  if (*text == '-' || *text == '+') {
    negative = *text == '-';
    ++text;
  }
  long long value = 0;
  while (*text >= '0' && *text <= '9') {
    // Past INT_MAX, digits are consumed but not added, so value cannot overflow.
    if (value < INT_MAX) value = value * 10 + (*text - '0');
    ++text;
  }
  if (value > INT_MAX) value = INT_MAX;
  return static_cast<int>(negative ? -value : value);
}
