/*
 * Cuts fixed columns out of a line and reads them as a decimal number.
 */
#include "mylib/menufields.h"

#include "strings/strings.h"

int number_field(const char* line, std::uint8_t first, std::uint8_t width) {
  char field[256];
  copy_part(line, field, first, width);
  return decimal_value(field);
}

int line_kind(const char* line) {
  return number_field(line, 0, 1);
}
