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
  const char* file = nullptr;     // FILE, never empty
};
using TransferOption = Option<TransferSettings>;

// --port P, as receive and send declare it.
constexpr TransferOption kPortOption = TransferOption::file<&TransferSettings::port>("port", "P", kPortHelp);

// FILE, the one operand of both, with what the usage fault calls it when
// it is missing ("a FILE to send").
consteval OperandTable<TransferSettings, 1> transfer_operands(const char* what) {
  return OperandTable<TransferSettings, 1>({Operand<TransferSettings>::file<&TransferSettings::file>("FILE")},
                                           what);
}

}  // namespace cli
