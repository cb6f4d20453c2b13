// timbrale receive [--port P] [--timeout S] FILE: waits for the
// instrument's all-programs dump on a MIDI port, checks it as the load
// screen checks a file and writes it as the save screen does. A dump that
// fails a check is not written, and the user may start the dump again.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "cli/transfer.h"
#include "midi/stop.h"
#include "midi/transfer.h"
#include "timbrale/dumpfile.h"

namespace cli {

namespace {

constexpr int kDefaultTimeout = 60;     // seconds to wait for the dump to begin
constexpr int kLongestTimeout = 86400;  // a day

const NumberRange kTimeout{"timeout", 1, kLongestTimeout};

std::string seconds(long long count) {
  return std::to_string(count) + (count == 1 ? " second" : " seconds");
}

// The dump, checked, into the new file; the exit status.
int write_received(const char* path, const std::string& port, const midi::Framer& framer) {
  int handle = -1;
  const SaveOutcome saved = write_dump(path, framer.data(), handle);
  if (saved != SaveOutcome::Written) {
    fail(path, outcome_text(saved));
    return kFault;
  }
  std::printf("received %s: %d bytes from %s\n", shown_name(path).c_str(), kDumpBytes,
              shown_name(port).c_str());
  return kDone;
}

struct Try {
  const char* path;
  const std::string& port;
  const midi::ReceiveLimits& limits;
};

// What one try brought: the exit status when the command ends, nothing
// when a message failed and the user may start the dump again.
std::optional<int> outcome_of(midi::Received received, const midi::Framer& framer, const Try& attempt) {
  Bank bank;
  switch (received) {
    case midi::Received::Message:
    case midi::Received::TooLong:  // cut at the buffer's size, it fails on its length
      if (const LoadOutcome checked = check_dump(framer.data(), framer.count(), bank);
          checked != LoadOutcome::Loaded) {
        fail(attempt.port, outcome_text(checked));
        return std::nullopt;
      }
      return write_received(attempt.path, attempt.port, framer);
    case midi::Received::Incomplete:
      fail(attempt.port, "the dump stopped after " + std::to_string(framer.count()) + " of " +
                             std::to_string(kDumpBytes) + " bytes: nothing came for " +
                             seconds(attempt.limits.silence.count() / 1000));
      return std::nullopt;
    case midi::Received::NoMessage:
      fail(attempt.port,
           "no dump began within " + seconds(attempt.limits.first_byte.count() / 1000) + "; nothing written");
      return kFault;
    case midi::Received::Stopped:
      fail(attempt.path, "stopped: nothing written");
      return kFault;
    case midi::Received::PortFailed:
      fail(attempt.port, "the MIDI port failed or was closed; nothing written");
      return kFault;
  }
  return kFault;
}

}  // namespace

int receive(int argc, char* argv[]) {
  TransferSettings settings{nullptr, kDefaultTimeout};
  if (const std::optional<int> status = read_transfer_line(argc, argv, kTimeout, "a FILE to write", settings))
    return *status;
  const char* path = argv[optind];
  const int timeout = settings.number;
  if (name_exists(path)) {
    fail(path, outcome_text(SaveOutcome::Exists));
    return kFault;
  }
  std::string port_name;
  int status = kFault;
  std::unique_ptr<midi::Stream> port =
      open_chosen_port(settings.port, midi::Direction::In, port_name, status);
  if (!port) return status;

  const midi::ReceiveLimits limits{std::chrono::seconds(timeout), midi::ReceiveLimits{}.silence};
  midi::Framer framer;
  std::fprintf(
      stderr,
      "Waiting up to %s for the dump on %s: on the instrument, start its MIDI data dump of all programs. "
      "Ctrl+C stops.\n",
      seconds(timeout).c_str(), shown_name(port_name).c_str());
  const Try attempt{path, port_name, limits};
  for (;;) {
    midi::Received received;
    int stop_signal = 0;
    {
      // Only while it waits and receives: a write is never cut short.
      const midi::StopOnInterrupt stop;
      ProgressBar bar(kDumpBytes);
      received = midi::receive_message(*port, framer, limits, stop.fd(),
                                       [&](std::int32_t done) { bar.update(done); });
      stop_signal = stop.signal();
    }
    if (const std::optional<int> ended = outcome_of(received, framer, attempt)) {
      if (received == midi::Received::Stopped) {
        port.reset();  // a terminal's settings are given back first
        midi::end_as_signalled(stop_signal);
      }
      return *ended;
    }
    std::fprintf(stderr,
                 "Nothing written. For another try, start the dump on the instrument (waiting up to %s). "
                 "Ctrl+C stops.\n",
                 seconds(timeout).c_str());
  }
}

}  // namespace cli
