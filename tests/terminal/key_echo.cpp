// A test program for the terminal tests: the real terminal backend alone,
// showing the character code of every key it is given as "[N]" (extended
// keys as "[0:N]"), until q.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/pc.h"
#include "platform/terminal.h"

int main() {
  std::string why;
  std::unique_ptr<platform::Backend> terminal = platform::open_terminal(why);
  if (!terminal) {
    std::fprintf(stderr, "key_echo: %s\n", why.c_str());
    return 2;
  }
  {
    platform::ScopedPc machine(std::move(terminal));
    platform::con_puts("keys:");
    for (;;) {
      const platform::Key key = machine->int16_read_key();
      if (key == platform::ordinary('q')) break;
      if (key.ch != 0) {
        platform::con_printf("[%d]", key.ch);
      } else {
        platform::con_printf("[0:%d]", key.scan);
      }
    }
  }
  platform::restore_terminal();
  return 0;
}
