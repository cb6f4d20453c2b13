/*
 * Reads once, and again after a zero, which announces an extended key.
 */
#include "keyboard/keyboard.h"
#include "platform/pc.h"

void wait_key() {
  if (platform::pc().dos_direct_input() == 0) platform::pc().dos_direct_input();
}
