// timbrale receive: waits for the instrument's all-programs dump on a MIDI
// port (after sending it the request, when one is given), checks it as the
// load screen checks a file and writes it as the save screen does (or, for
// FILE "-", to standard output). A dump that fails a check is not written,
// and the user may start the dump again.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/port_choice.h"
#include "cli/progress.h"
#include "cli/stop_guard.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "cli/transfer_line.h"
#include "cli/transfer_text.h"
#include "midi/framing.h"
#include "midi/stop.h"
#include "midi/testhooks.h"
#include "midi/transfer.h"
#include "platform/leftover.h"
#include "timbrale/dumpfile.h"

namespace cli {

namespace {

using midi::Clock;

constexpr int kDefaultTimeout = 60;     // seconds to wait for the dump to begin
constexpr int kLongestTimeout = 86400;  // a day

constexpr OptionTable kOptions({
    kPortOption,
    TransferOption::number<&TransferSettings::number>(
        "timeout", "S", {1, kLongestTimeout},
        "seconds to wait for the dump to begin, {range} (default {default})")
        .defaulting(kDefaultTimeout),
    TransferOption::set<&TransferSettings::request>(
        "request", "BYTES",
        "send this dump request first, in hex as amidi -S takes it ('F0 ... F7'; the instrument's "
        "manual gives its own)"),
});

constexpr OperandTable kOperands = transfer_operands("a FILE to write");

// The longest request taken: a dump request is a few bytes.
constexpr std::size_t kLongestRequest = 256;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// --request's bytes: hex digits two to a byte, blanks between bytes (a
// lone digit before a blank or the end is a byte too), as amidi -S reads
// them; one system-exclusive message, from 0xF0 to 0xF7. The usage fault
// of what is wrong.
Result<std::vector<std::uint8_t>> request_bytes(const char* text) {
  const std::string given = "--request '" + shown_name(text) + "': ";
  std::vector<std::uint8_t> bytes;
  for (const char* at = text; *at != '\0';) {
    if (*at == ' ' || *at == '\t') {
      ++at;
      continue;
    }
    const int high = hex_digit(*at);
    if (high < 0) return usage_fault(given + "not hex bytes ('" + shown_name(std::string(1, *at)) + "')");
    const int low = hex_digit(at[1]);
    bytes.push_back(static_cast<std::uint8_t>(low < 0 ? high : high * 16 + low));
    at += low < 0 ? 1 : 2;
    if (bytes.size() > kLongestRequest)
      return usage_fault(given + "longer than " + std::to_string(kLongestRequest) + " bytes");
  }
  const bool framed = bytes.size() >= 2 && bytes.front() == midi::kMessageStart &&
                      bytes.back() == midi::kMessageEnd &&
                      std::none_of(bytes.begin() + 1, bytes.end() - 1, midi::is_status);
  if (!framed) return usage_fault(given + "not one system-exclusive message, F0 to F7 with data bytes between");
  return bytes;
}

// Sends the request to the port chosen for the dump, opened to send for
// this alone.
Status send_request(const std::string& port_name, const std::vector<std::uint8_t>& request,
                    const midi::StopOnInterrupt& stop) {
  const Result<ChosenPort> out = open_chosen_port(port_name.c_str(), midi::Direction::Out);
  if (!out) return out.fault();
  const midi::SendReport sent = midi::send_message(*out->stream, request.data(),
                                                   static_cast<std::int32_t>(request.size()), {}, stop.fd(), {});
  if (sent.outcome == midi::Sent::Done) return {};
  if (sent.outcome == midi::Sent::Stopped) return file_fault(port_name, "stopped: nothing written");
  return file_fault(port_name, "the request could not be sent; nothing written");
}

// A failed message at least this long was an attempt at the dump: the user
// may start the dump again, and the wait for it begins anew. A shorter one
// (a stray message, noise on the line) does not prolong the wait.
constexpr std::int32_t kAttempt = kDumpBytes / 2;

// Failed messages are told no more often than this; the ones between are
// counted and told with the next line.
constexpr auto kReportGap = std::chrono::seconds(1);

// "60 seconds": a limit as the lines say it, in whole seconds.
std::string whole_seconds(std::chrono::milliseconds limit) {
  return seconds_text(std::chrono::duration_cast<std::chrono::seconds>(limit));
}

// One receive: what it writes, where from, its limits, and its reports.
struct Receiving {
  const char* path;
  std::string port;
  std::chrono::seconds timeout;
  midi::ReceiveLimits limits;
  ProgressBar bar{kDumpBytes};
  Clock::time_point last_report{};
  bool reported = false;
  int untold = 0;  // failed messages not told yet
};

// The limits inside a message: the program's own, or the tests' smaller ones.
midi::ReceiveLimits limits_in_force() {
  midi::ReceiveLimits limits;
  if (midi::transfer_hooks().silence.count() > 0) limits.silence = midi::transfer_hooks().silence;
  if (midi::transfer_hooks().message.count() > 0) limits.message = midi::transfer_hooks().message;
  return limits;
}

// Why a message that ended before its 0xF7 is no dump: how it ended, after
// how many bytes, and why.
Fault cut_short(const char* how, const midi::Framer& framer, const std::string& why) {
  return input_fault("the dump " + std::string(how) + " after " + bytes_of_dump(framer.count()) + ": " + why);
}

// Whether a whole message is a dump to write; the load screen's text of why not.
Status checked_dump(const midi::Framer& framer) {
  Bank bank;
  const LoadOutcome checked = check_dump(framer.data(), framer.count(), bank);
  if (checked == LoadOutcome::Loaded) return {};
  return input_fault(outcome_text(checked));
}

// The failed messages not told yet, in one line.
void tell_untold(Receiving& receiving) {
  if (receiving.untold == 0) return;
  receiving.bar.finish();
  fail(receiving.port, std::to_string(receiving.untold) +
                           (receiving.untold == 1 ? " more message" : " more messages") +
                           " failed meanwhile");
  receiving.untold = 0;
}

// The wait ended without a dump: the bar and the failures not told yet
// finished, then the fault said; its status.
int end_wait(Receiving& receiving, const Fault& fault) {
  receiving.bar.finish();
  tell_untold(receiving);
  return report(fault);
}

// A failed message: told, unless one was told less than kReportGap ago.
void report_failure(Receiving& receiving, const std::string& what, bool attempt) {
  const Clock::time_point now = Clock::now();
  if (receiving.reported && now - receiving.last_report < kReportGap) {
    ++receiving.untold;
    return;
  }
  tell_untold(receiving);
  receiving.bar.finish();
  fail(receiving.port, what);
  if (attempt)
    tell("Nothing written. For another try, start the dump on the instrument (waiting up to " +
         whole_seconds(receiving.timeout) + "). Ctrl+C stops.");
  receiving.reported = true;
  receiving.last_report = now;
}

// The dump, checked, into the new file; the exit status. The ending
// signals wait while the file is written, and are answered after.
int write_received(Receiving& receiving, DumpWrite& write, const midi::Framer& framer,
                   const midi::StopOnInterrupt& stop) {
  if (is_standard_stream(receiving.path)) {
    std::fflush(stderr);
    return report(write_output(receiving.path, framer.data(),
                               summary_of_run("received standard output: " + std::to_string(kDumpBytes) +
                                             " bytes from " + shown_name(receiving.port))));
  }
  SaveResult saved;
  {
    const platform::leftover::SignalsHeld held;
    saved = commit_dump(write, framer.data());
  }
  if (saved.outcome != SaveOutcome::Written)
    return report(file_fault(receiving.path, outcome_line(saved), FaultKind::Output));
  put_lines(stdout, "received " + shown_name(receiving.path) + ": " + std::to_string(kDumpBytes) +
                        " bytes from " + shown_name(receiving.port));
  std::fflush(stdout);
  if (stop.asked()) fail(receiving.path, "stopped after the dump was written");
  return kDone;
}

// Waits for the dump until a good one arrives, none begins in time, the
// port fails or a stop is asked for; the exit status.
int take_dump(Receiving& receiving, midi::Stream& port, DumpWrite& write, const midi::StopOnInterrupt& stop) {
  midi::Receiver receiver(port, receiving.limits);
  midi::Framer framer(kBufferBytes);  // as many bytes as a dump file is read with
  Clock::time_point begin_by = Clock::now() + receiving.timeout;
  midi::reach(midi::TransferStep::Start, stop.fd());
  for (;;) {
    bool halfway = false;
    const midi::Received received = receiver.next(framer, begin_by, stop.fd(), [&](std::int32_t done) {
      receiving.bar.update(done);
      if (halfway || done < kDumpBytes / 2) return;
      halfway = true;
      midi::reach(midi::TransferStep::Middle, stop.fd());
    });
    Status dump;
    switch (received) {
      case midi::Received::Stopped:
        return end_wait(receiving, file_fault(receiving.path, "stopped: nothing written"));
      case midi::Received::PortFailed:
        return end_wait(receiving,
                        file_fault(receiving.port, "the MIDI port failed or was closed; nothing written"));
      case midi::Received::NoMessage:
        return end_wait(
            receiving, file_fault(receiving.port, "no dump began within " + whole_seconds(receiving.timeout) +
                                                      "; nothing written"));
      case midi::Received::Message:
      case midi::Received::TooLong:  // cut at the buffer's size, it fails on its length
        dump = checked_dump(framer);
        break;
      case midi::Received::Silent:
        dump = cut_short("stopped", framer, "nothing came for " + whole_seconds(receiving.limits.silence));
        break;
      case midi::Received::TooSlow:
        dump = cut_short("stopped", framer, "it took longer than " + whole_seconds(receiving.limits.message));
        break;
      case midi::Received::Cut: {
        char status[8];
        std::snprintf(status, sizeof status, "0x%02X", receiver.cut_by());
        dump = cut_short("broke off", framer,
                         "a MIDI status byte (" + std::string(status) + ") came before its end");
        break;
      }
    }
    if (!dump) {
      const bool attempt = framer.count() >= kAttempt;
      if (attempt) begin_by = Clock::now() + receiving.timeout;
      report_failure(receiving, dump.error(), attempt);
      continue;
    }
    receiving.bar.finish();
    tell_untold(receiving);
    midi::reach(midi::TransferStep::End, stop.fd());
    if (stop.asked()) return report(file_fault(receiving.path, "stopped: nothing written"));
    return write_received(receiving, write, framer, stop);
  }
}

// The command under its stop guard; the status.
int receive_with(int argc, char* argv[], const midi::StopOnInterrupt& stop) {
  TransferSettings settings;
  if (const std::optional<int> status =
          ended_early(read_command_line(argc, argv, kOptions, kOperands, settings)))
    return *status;
  const char* path = settings.file;
  // The file can be written, or the command says why before it waits;
  // "-" is standard output, which gets the dump once it is whole and checked.
  if (const Status none = no_terminal({}, path); !none) return report(none.fault());
  DumpWrite write;
  if (const SaveResult prepared = is_standard_stream(path) ? SaveResult{} : prepare_dump(path, write);
      prepared.outcome != SaveOutcome::Written)
    return report(file_fault(path, outcome_line(prepared), FaultKind::Output));
  // Given back (a terminal's modes first) before the command ends.
  Result<std::vector<std::uint8_t>> request = std::vector<std::uint8_t>{};
  if (settings.request != nullptr) request = request_bytes(settings.request);
  if (!request) return report(request.fault());
  const Result<ChosenPort> port = open_chosen_port(settings.port, midi::Direction::In);
  if (!port) return report(port.fault());
  if (stop.asked()) return report(file_fault(path, "stopped: nothing written"));
  Receiving receiving{path, port->name, std::chrono::seconds(settings.number.value_or(kDefaultTimeout)),
                      limits_in_force()};
  if (request->empty()) {
    tell("Waiting up to " + whole_seconds(receiving.timeout) + " for the dump on " + shown_name(port->name) +
         ": on the instrument, start its MIDI data dump of all programs. Ctrl+C stops.");
  } else {
    // The port listens before the request goes, so that no byte of the answer is missed.
    if (const Status sent = send_request(port->name, *request, stop); !sent) return report(sent.fault());
    tell("Sent the dump request to " + shown_name(port->name) + "; waiting up to " +
         whole_seconds(receiving.timeout) + " for the dump. Ctrl+C stops.");
  }
  return take_dump(receiving, *port->stream, write, stop);
}

}  // namespace

OptionsText receive_usage() {
  return line_text(kOptions, kOperands);
}

int receive(int argc, char* argv[]) {
  return with_stop_guard(argc, argv, receive_with);
}

}  // namespace cli
