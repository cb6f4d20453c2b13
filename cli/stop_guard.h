// A command that talks to a port runs under one stop guard for its whole
// run, so that an ending signal at any moment ends it once, with the port
// given back first.
#pragma once

#include "midi/stop.h"

namespace cli {

// Runs command under the guard, with SIGPIPE ignored, so that standard
// output that cannot be written is the command's error, said once its port
// is given back; then ends the program as the stopping signal would (if
// one came), else returns the command's status.
int with_stop_guard(int argc, char* argv[],
                    int (*command)(int argc, char* argv[], const midi::StopOnInterrupt& stop));

}  // namespace cli
