// timbrale send [--port P] [--pace N] FILE: checks a dump file as the load
// screen does and sends it whole to a MIDI port, no faster than the pace.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/support.h"
#include "cli/transfer.h"
#include "midi/stop.h"
#include "midi/transfer.h"

namespace cli {

namespace {

// Faster than the cable is never right: the instrument's input takes no more.
const NumberRange kPace{"pace", 1, midi::kWireBytesPerSecond};

std::string sent_so_far(std::int32_t done) {
  return std::to_string(done) + " of " + std::to_string(kDumpBytes) + " bytes";
}

}  // namespace

int send(int argc, char* argv[]) {
  TransferSettings settings{nullptr, midi::kWireBytesPerSecond};
  if (const std::optional<int> status = read_transfer_line(argc, argv, kPace, "a FILE to send", settings))
    return *status;
  const char* path = argv[optind];
  const int pace = settings.number;
  Dump dump;
  if (!read_checked(path, dump)) return kFault;
  std::string port_name;
  int status = kFault;
  std::unique_ptr<midi::Stream> port =
      open_chosen_port(settings.port, midi::Direction::Out, port_name, status);
  if (!port) return status;

  const int duration = (kDumpBytes + pace - 1) / pace;
  std::fprintf(
      stderr,
      "Sending %s to %s, %d bytes in about %d seconds: the instrument must be ready to take a MIDI data "
      "dump of all programs. Ctrl+C stops.\n",
      shown_name(path).c_str(), shown_name(port_name).c_str(), kDumpBytes, duration);
  const auto start = std::chrono::steady_clock::now();
  midi::Sent sent;
  std::int32_t done = 0;
  int stop_signal = 0;
  {
    const midi::StopOnInterrupt stop;
    ProgressBar bar(kDumpBytes);
    sent = midi::send_message(*port, dump.image, kDumpBytes, midi::SendSettings{pace}, stop.fd(),
                              [&](std::int32_t so_far) {
                                done = so_far;
                                bar.update(so_far);
                              });
    stop_signal = stop.signal();
  }
  switch (sent) {
    case midi::Sent::Done: {
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("sent %s: %d bytes to %s in %.1f seconds\n", shown_name(path).c_str(), kDumpBytes,
                  shown_name(port_name).c_str(), took);
      return kDone;
    }
    case midi::Sent::Stopped:
      fail(port_name, "stopped after " + sent_so_far(done) + "; the message was ended there");
      port.reset();  // a terminal's settings are given back first
      midi::end_as_signalled(stop_signal);
      break;
    case midi::Sent::Stalled:
      fail(port_name, "the MIDI port took nothing for " +
                          std::to_string(midi::SendSettings{}.stall.count() / 1000) +
                          " seconds; stopped after " + sent_so_far(done));
      break;
    case midi::Sent::PortFailed:
      fail(port_name, "the MIDI port failed after " + sent_so_far(done));
      break;
  }
  return kFault;
}

}  // namespace cli
