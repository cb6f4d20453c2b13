#include "cli/transfer_line.h"

#include <string>

#include "cli/cli.h"

namespace cli {

std::optional<int> read_transfer_line(int argc, char* argv[], const OptionTable<TransferSettings, 2>& options,
                                      const char* operand, TransferSettings& settings) {
  if (const std::optional<int> status = read_command_line(argc, argv, options, exactly(1, operand), settings))
    return status;
  if (*argv[optind] == '\0') return usage_error(std::string(argv[0]) + ": the FILE name is empty");
  return std::nullopt;
}

}  // namespace cli
