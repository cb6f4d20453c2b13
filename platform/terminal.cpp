#include "platform/terminal.h"

namespace platform {

// Placeholder until the terminal backend is built.
std::unique_ptr<Backend> open_terminal(std::string& why) {
  why = "the terminal backend is not built yet";
  return nullptr;
}

void restore_terminal() {}

}  // namespace platform
