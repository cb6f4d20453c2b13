// timbrale send: checks a dump file as the load screen does, and that it
// can go on the wire, and sends it whole to a MIDI port, no faster than
// the pace. A dump no instrument takes (the demo bank's, of the
// non-commercial maker) is sent with a notice.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/port_choice.h"
#include "cli/sending.h"
#include "cli/stop_guard.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/transfer_line.h"
#include "midi/stop.h"
#include "midi/transfer.h"
#include "timbrale/dumpformat.h"

namespace cli {

namespace {

// Faster than the cable is never right: the instrument's input takes no more.
constexpr OptionTable kOptions({
    kPortOption,
    TransferOption::number<&TransferSettings::number>(
        "pace", "N", {1, midi::kWireBytesPerSecond},
        "bytes a second at most, {range} (default {default}: a MIDI cable)")
        .defaulting(midi::kWireBytesPerSecond),
});

constexpr OperandTable kOperands = transfer_operands("a FILE to send");

// The command under its stop guard; the status.
int send_with(int argc, char* argv[], const midi::StopOnInterrupt& stop) {
  TransferSettings settings;
  if (const std::optional<int> status =
          ended_early(read_command_line(argc, argv, kOptions, kOperands, settings)))
    return *status;
  const char* file = settings.file;
  if (const Status none = no_terminal({file}); !none) return report(none.fault());
  // "-" is the dump read from standard input.
  const char* path = is_standard_stream(file) ? "standard input" : file;
  Dump dump;
  if (const Status read = read_checked(file, dump); !read) return report(read.fault());
  if (const Status wire = sendable(path, dump.image); !wire) return report(wire.fault());
  if (stop.asked()) return report(file_fault(path, "stopped: nothing sent"));
  // Given back (a terminal's modes first) before the command ends.
  const Result<ChosenPort> port = open_chosen_port(settings.port, midi::Direction::Out);
  if (!port) return report(port.fault());
  if (has_non_commercial_maker(dump.image))
    fail(path, "header byte 1 is 0x7D, the maker's ID kept for non-commercial use (the demo bank's): an "
               "instrument ignores this dump; it is sent all the same");
  const midi::SendReport sent =
      send_dump(*port->stream, port->name, path, dump.image,
                midi::SendSettings{.pace = settings.number.value_or(midi::kWireBytesPerSecond)}, stop);
  return sent.outcome == midi::Sent::Done ? kDone : kFault;
}

}  // namespace

OptionsText send_usage() {
  return line_text(kOptions, kOperands);
}

int send(int argc, char* argv[]) {
  return with_stop_guard(argc, argv, send_with);
}

}  // namespace cli
