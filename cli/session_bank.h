// OUT, the new file an evolving session writes its bank to, as any face
// of it writes: tried before the session starts, written at each save.
#pragma once

#include "evolve/session.h"
#include "timbrale/fault.h"

namespace cli {

// Whether OUT can be made; the fault when it cannot (its directory missing
// or not writable, the name taken), as receive says it for its file before
// it waits.
Status check_out(const char* out);

// How a write of the bank went: as the session takes it, and the fault
// to say when it failed.
struct BankWritten {
  evolve::Written outcome;
  Status status;
};

// The Write action's image into the new file it names.
BankWritten write_bank(const evolve::Action& action);

}  // namespace cli
