#include "cli/transfer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/progress.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "midi/ports.h"
#include "midi/testhooks.h"
#include "platform/signal_ignored.h"
#include "timbrale/dumpfile.h"
#include "timbrale/newfile.h"

namespace cli {

namespace {

std::string names_of(const std::vector<midi::Port>& ports) {
  std::string names;
  for (const midi::Port& port : ports) names += (names.empty() ? "" : ", ") + port.name;
  return names;
}

const char* way(midi::Direction direction) {
  return direction == midi::Direction::In ? "receive from" : "send to";
}

std::string sent_so_far(std::int32_t done) {
  return std::to_string(done) + " of " + std::to_string(kDumpBytes) + " bytes";
}

std::string seconds(std::chrono::milliseconds time) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(time).count();
  if (whole * 1000 == time.count())
    return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
  return std::to_string(time.count()) + " ms";
}

// The error line of a send that did not take the whole dump.
std::string what_went_wrong(const midi::SendReport& report) {
  const std::string ended = report.ended ? "" : "; the message could not be ended with 0xF7";
  switch (report.outcome) {
    case midi::Sent::Done:
      break;
    case midi::Sent::Stopped:
      if (report.sent == 0) return "stopped before anything was sent";
      return "stopped after " + sent_so_far(report.sent) +
             (report.ended ? "; the message was ended there with 0xF7" : ended);
    case midi::Sent::Stalled:
      return "the MIDI port took nothing for " + seconds(midi::SendSettings{}.stall) + "; stopped after " +
             sent_so_far(report.sent) +
             (!report.tried_late ? (report.ended ? "; the message was ended there with 0xF7" : ended)
              : report.ended     ? "; the message was ended with 0xF7 once the port took bytes again"
                                 : "; the message could not be ended with 0xF7, not even in " +
                                   seconds(midi::late_end_wait()) + " more");
    case midi::Sent::PortFailed:
      return "the MIDI port failed after " + sent_so_far(report.sent) + ended;
    case midi::Sent::PortClosed:
      return "the MIDI port was closed at its other end after " + sent_so_far(report.sent) + ended;
  }
  return "";
}

// The one port there is that goes the given way, into name; false, after
// the error line (and status), when there is none or more than one.
bool only_port(const midi::PortList& list, midi::Direction direction, std::string& name, int& status) {
  const std::vector<midi::Port> ports = midi::ports_for(list, direction);
  if (list.cards == 0) {
    fail("", "no MIDI system here: " + no_midi_reason(list) + "; give a device file with --port");
    return false;
  }
  if (ports.empty()) {
    fail("", std::string("no MIDI port to ") + way(direction) + "; give a device file with --port");
    return false;
  }
  if (ports.size() > 1) {
    status = usage_error("several MIDI ports to " + std::string(way(direction)) +
                         ", choose one with --port: " + names_of(ports));
    return false;
  }
  name = ports.front().name;
  return true;
}

// What is said after "no MIDI port named NAME" when a file of that name is
// here: a name without a slash is taken for ALSA's.
std::string device_file_hint(const std::string& given) {
  if (!name_exists(given.c_str())) return "";
  return "; a device file needs a path: ./" + shown_name(given);
}

// The port that --port NAME (no device file) picks among list's, into
// name: the port of that ALSA name, or the one whose description holds
// NAME, or else NAME itself, for ALSA to open (it knows names that `ports`
// does not list). False, after the error line (and status), when ALSA is
// missing or NAME is part of several descriptions.
bool named_port(const midi::PortList& list, const std::string& given, std::string& name, int& status) {
  if (!list.missing.empty()) {
    const std::string hint = device_file_hint(given);
    fail("",
         "no MIDI system here: " + list.missing + (hint.empty() ? "; give a device file with --port" : hint));
    return false;
  }
  const midi::PortMatch match = midi::match_port(list.ports, given);
  if (match.kind == midi::PortMatch::Kind::Several) {
    std::string ports;
    for (const midi::Port& port : match.ports)
      ports += (ports.empty() ? "" : ", ") + port.name + " (" + shown_name(port.description) + ")";
    status = usage_error("--port '" + shown_name(given) + "' matches several MIDI ports: " + ports);
    return false;
  }
  name = match.kind == midi::PortMatch::Kind::One ? match.ports.front().name : given;
  return true;
}

// The error line of a name no port has: why there are none, when there
// are none, else where the names are.
void no_port_named(const midi::PortList& list, const std::string& given) {
  std::string why;
  if (list.cards == 0) {
    why = ": " + no_midi_reason(list);
  } else if (list.ports.empty()) {
    why = ": " + cards_without_midi(list);
  } else {
    why = "; 'timbrale ports' lists the MIDI ports";
  }
  fail("", "no MIDI port named " + shown_name(given) + why + device_file_hint(given));
}

}  // namespace

std::optional<int> read_transfer_line(int argc, char* argv[], const OptionTable<TransferSettings, 2>& options,
                                      const char* operand, TransferSettings& settings) {
  if (const std::optional<int> status = read_command_line(argc, argv, options, exactly(1, operand), settings))
    return status;
  if (*argv[optind] == '\0') return usage_error(std::string(argv[0]) + ": the FILE name is empty");
  return std::nullopt;
}

std::string no_midi_reason(const midi::PortList& list) {
  return list.missing.empty() ? "ALSA finds no sound card or MIDI interface" : list.missing;
}

std::string cards_without_midi(const midi::PortList& list) {
  return "ALSA finds " + std::to_string(list.cards) + (list.cards == 1 ? " sound card" : " sound cards") +
         " without MIDI";
}

int with_stop_guard(int argc, char* argv[],
                    int (*command)(int argc, char* argv[], const midi::StopOnInterrupt& stop)) {
  int status = kFault;
  int signal = 0;
  {
    // Standard output that cannot be written is an error of the command,
    // said once its port is given back, never the end of the program with
    // the port as the transfer left it.
    const platform::SignalIgnored pipe(SIGPIPE);
    {
      const midi::StopOnInterrupt stop;
      status = command(argc, argv, stop);
      signal = stop.signal();
    }
    status = checked_output(status, kFault);
  }
  midi::end_as_signalled(signal);
  return status;
}

std::unique_ptr<midi::Stream> open_chosen_port(const char* given, midi::Direction direction,
                                               std::string& name, int& status) {
  status = kFault;
  const bool by_path = given != nullptr && midi::is_device_path(given);
  const midi::PortList list = by_path ? midi::PortList{} : midi::list_ports();
  if (by_path) {
    name = given;
  } else if (given == nullptr ? !only_port(list, direction, name, status)
                              : !named_port(list, given, name, status)) {
    return nullptr;
  }
  midi::OpenedPort opened = midi::open_port(name, direction);
  if (opened.stream) return std::move(opened.stream);
  if (opened.unknown && given != nullptr && name == given) {
    no_port_named(list, given);
  } else {
    fail(name, opened.why);
  }
  return nullptr;
}

bool sendable(const std::string& name, const std::uint8_t* image) {
  Bank bank;
  LoadOutcome loaded = LoadOutcome::Loaded;
  int at = 0;
  char what[160] = "";
  switch (check_sendable(image, kDumpBytes, bank, loaded, at)) {
    case WireOutcome::Sendable:
      return true;
    case WireOutcome::NotADump:
      fail(name, outcome_text(loaded));
      return false;
    case WireOutcome::NoStartByte:
      std::snprintf(what, sizeof what, "not a system-exclusive message: it begins with 0x%02X, not 0xF0",
                    image[0]);
      break;
    case WireOutcome::StatusInHeader:
      std::snprintf(what, sizeof what,
                    "header byte %d is 0x%02X, a MIDI status byte: it would %s the message on the wire", at,
                    image[at], image[at] == kSentinel ? "end" : "break");
      break;
  }
  fail(name, what);
  return false;
}

midi::SendReport send_dump(midi::Stream& port, const std::string& port_name, const std::string& name,
                           const std::uint8_t* image, int pace, const midi::StopOnInterrupt& stop) {
  const int duration = (kDumpBytes + pace - 1) / pace;
  tell("Sending " + shown_name(name) + " to " + shown_name(port_name) + ", " + std::to_string(kDumpBytes) +
       " bytes in about " + std::to_string(duration) +
       " seconds: the instrument must be ready to take a MIDI data dump of all programs. Ctrl+C stops.");
  const auto start = std::chrono::steady_clock::now();
  midi::reach(midi::TransferStep::Start, stop.fd());
  midi::SendReport report;
  {
    ProgressBar bar(kDumpBytes);
    bool halfway = false;
    report = midi::send_message(port, image, kDumpBytes, midi::SendSettings{pace}, stop.fd(),
                                [&](std::int32_t so_far) {
                                  bar.update(so_far);
                                  if (halfway || so_far < kDumpBytes / 2) return;
                                  halfway = true;
                                  midi::reach(midi::TransferStep::Middle, stop.fd());
                                });
  }
  // A message cut off by a port that stalled is ended once more before the
  // port is closed, should the port take bytes again meanwhile.
  if (report.outcome == midi::Sent::Stalled && !report.ended && !stop.asked()) {
    tell(shown_name(port_name) + ": the port takes nothing; waiting up to " +
         seconds(midi::late_end_wait()) + " for it to take the 0xF7 that ends the message begun");
    midi::end_late(port, report, stop.fd());
    if (!report.ended && stop.asked()) report.tried_late = false;  // cut short: said as a plain failure
  }
  if (report.sent == kDumpBytes) midi::reach(midi::TransferStep::End, stop.fd());
  if (report.sent == kDumpBytes &&
      (report.outcome == midi::Sent::Done || report.outcome == midi::Sent::Stopped)) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char duration_text[32];
    std::snprintf(duration_text, sizeof duration_text, "%.1f", took);
    put_lines(stdout, "sent " + shown_name(name) + ": " + std::to_string(kDumpBytes) + " bytes to " +
                          shown_name(port_name) + " in " + duration_text + " seconds");
    std::fflush(stdout);
    if (stop.asked()) {
      report.outcome = midi::Sent::Stopped;
      fail(port_name, "stopped after the whole dump was sent");
    }
    return report;
  }
  fail(port_name, what_went_wrong(report));
  return report;
}

}  // namespace cli
