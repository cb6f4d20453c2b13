#include "cli/transfer_line.h"

#include <string>

#include "cli/cli.h"

namespace cli {

Result<Asked> read_transfer_line(int argc, char* argv[], const OptionTable<TransferSettings, 2>& options,
                                 const char* operand, TransferSettings& settings) {
  const Result<Asked> asked = read_command_line(argc, argv, options, exactly(1, operand), settings);
  if (!asked || *asked == Asked::Help) return asked;
  if (*argv[optind] == '\0') return usage_fault(std::string(argv[0]) + ": the FILE name is empty");
  return Asked::Run;
}

}  // namespace cli
