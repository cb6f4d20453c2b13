// OUT, the new file an evolving session writes its bank to, as any face
// of it writes: tried before the session starts, written at each save.
#pragma once

#include <optional>

#include "evolve/session.h"

namespace cli {

// The status to end with, after the error line, when OUT cannot be made
// (its directory missing or not writable, the name taken), as receive
// says it for its file before it waits.
std::optional<int> out_refused(const char* out);

// The Write action's image into the new file it names; the error line
// when it cannot be written.
evolve::Written write_bank(const evolve::Action& action);

}  // namespace cli
