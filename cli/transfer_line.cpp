/*
 * Turns an empty FILE operand into a usage fault that starts with the command's name.
 */
#include "cli/transfer_line.h"

#include <string>

#include "cli/cli.h"

namespace cli {

Result<Asked> file_operand(const char* command, const char* file) {
  if (*file == '\0') return usage_fault(std::string(command) + ": the FILE name is empty");
  return Asked::Run;
}

}  // namespace cli
