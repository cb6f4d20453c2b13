// The command line of receive and send: --port P, one number option of
// each, and one FILE.
#pragma once

#include <optional>

#include "cli/options.h"
#include "cli/port_choice.h"

namespace cli {

// The settings of receive and send: --port P and one number option.
struct TransferSettings {
  const char* port = nullptr;  // null: the one port there is
  std::optional<int> number;   // the number option's value, when given
};
using TransferOption = Option<TransferSettings>;

// --port P, as receive and send declare it.
constexpr TransferOption kPortOption = TransferOption::file<&TransferSettings::port>("port", "P", kPortHelp);

// Their options, --help, and one FILE operand (`operand` names it for the
// fault when it is missing), which must not be empty; argv[optind] is the
// FILE.
Result<Asked> read_transfer_line(int argc, char* argv[], const OptionTable<TransferSettings, 2>& options,
                                 const char* operand, TransferSettings& settings);

}  // namespace cli
