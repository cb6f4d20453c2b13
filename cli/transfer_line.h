// The command line of receive and send: --port P, one number option of
// each, and one FILE.
#pragma once

#include <optional>

#include "cli/options.h"
#include "cli/port_choice.h"

namespace cli {

// The settings of receive and send: --port P, one number option, and
// receive's request.
struct TransferSettings {
  const char* port = nullptr;     // null: the one port there is
  std::optional<int> number;      // the number option's value, when given
  const char* request = nullptr;  // receive --request: hex bytes, as given
};
using TransferOption = Option<TransferSettings>;

// --port P, as receive and send declare it.
constexpr TransferOption kPortOption = TransferOption::file<&TransferSettings::port>("port", "P", kPortHelp);

// A run, or the usage fault when the FILE operand of command is empty.
Result<Asked> file_operand(const char* command, const char* file);

// Their options, --help, and one FILE operand (`operand` names it for the
// fault when it is missing), which must not be empty; argv[optind] is the
// FILE.
template <std::size_t N>
Result<Asked> read_transfer_line(int argc, char* argv[], const OptionTable<TransferSettings, N>& options,
                                 const char* operand, TransferSettings& settings) {
  const Result<Asked> asked = read_command_line(argc, argv, options, exactly(1, operand), settings);
  if (!asked || *asked == Asked::Help) return asked;
  return file_operand(argv[0], argv[optind]);
}

}  // namespace cli
