/*
 * Runs the command inside two nested scopes, so that the stop guard ends before the last flush,
 * and both guards have ended when end_as_signalled gets the saved signal.
 */
#include "cli/stop_guard.h"

#include <csignal>

#include "cli/cli.h"
#include "cli/streams.h"
#include "platform/signal_ignored.h"

namespace cli {

int with_stop_guard(int argc, char* argv[],
                    int (*command)(int argc, char* argv[], const midi::StopOnInterrupt& stop)) {
  int status = kFault;
  int signal = 0;
  {
    const platform::SignalIgnored pipe(SIGPIPE);
    {
      const midi::StopOnInterrupt stop;
      status = command(argc, argv, stop);
      signal = stop.signal();
    }
    // A failed flush replaces even a successful status.
    if (const Status flushed = flush_output(); !flushed) status = report(flushed.fault());
  }
  midi::end_as_signalled(signal);
  return status;
}

}  // namespace cli
