/*
 * Puts one dump on a MIDI port and tells the user what became of it. The image must have passed
 * sendable, as send_dump does not check it again. send_dump announces the send, hands the image to
 * midi::send_message with a callback for progress, and has a stalled message ended late if it can
 * be. The final report then becomes either a success line or the error text from what_went_wrong,
 * and goes back to the caller.
 */
#include "cli/sending.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/terminal_text.h"
#include "cli/transfer_text.h"
#include "midi/testhooks.h"
#include "timbrale/dumpfile.h"
#include "timbrale/words.h"

namespace cli {

namespace {

// What a send that the port took no byte of did to the message an earlier
// send left open on the wire, if one did.
std::string earlier_message(const midi::SendReport& report, bool left_open) {
  if (!left_open) return "";
  const std::string earlier = "; the message an earlier send left open ";
  // This send put nothing on the wire, so report.ended speaks here of the earlier message, not of
  // one begun now.
  if (report.ended)
    return earlier + (report.tried_late ? "was ended with 0xF7 once the port took bytes again" : "was ended with 0xF7");
  return earlier + "is still open: it could not be ended with 0xF7" +
         (report.tried_late ? ", not even in " + seconds_text(midi::late_end_wait()) + " more" : "");
}

// The error line of a send that did not take the whole dump.
std::string what_went_wrong(const midi::SendReport& report, bool left_open) {
  // Empty when the message begun was ended, so a case that wants to say so adds its own words.
  // With nothing sent, only an earlier message can be open: sent 0 with left_open false adds
  // nothing.
  const std::string ended = report.sent == 0 ? earlier_message(report, left_open)
                            : report.ended   ? ""
                                             : "; the message could not be ended with 0xF7";
  switch (report.outcome) {
    case midi::Sent::Done:
      break;
    case midi::Sent::Stopped:
      if (report.sent == 0) return "stopped before anything was sent" + ended;
      return "stopped after " + bytes_of_dump(report.sent) +
             (report.ended ? "; the message was ended there with 0xF7" : ended);
    case midi::Sent::Stalled:
      if (report.sent == 0)
        return "the MIDI port took nothing for " + seconds_text(midi::SendSettings{}.stall) + "; nothing was sent" +
               ended;
      // Without a late try the ending is worded as for a stop; with one, it tells whether the 0xF7
      // went in the extra time. A stall after 5000 bytes with tried_late true and ended false
      // gives the last text.
      return "the MIDI port took nothing for " + seconds_text(midi::SendSettings{}.stall) +
             "; stopped after " + bytes_of_dump(report.sent) +
             (!report.tried_late ? (report.ended ? "; the message was ended there with 0xF7" : ended)
              : report.ended     ? "; the message was ended with 0xF7 once the port took bytes again"
                                 : "; the message could not be ended with 0xF7, not even in " +
                                   seconds_text(midi::late_end_wait()) + " more");
    case midi::Sent::PortFailed:
      return "the MIDI port failed after " + bytes_of_dump(report.sent) + ended;
    case midi::Sent::PortClosed:
      return "the MIDI port was closed at its other end after " + bytes_of_dump(report.sent) + ended;
  }
  return "";
}

}  // namespace

Status sendable(const std::string& name, const std::uint8_t* image) {
  const Status checked = check_sendable(image, kDumpBytes);
  if (checked) return checked;
  return file_fault(name, checked.error());
}

midi::SendReport send_dump(midi::Stream& port, const std::string& port_name, const std::string& name,
                           const std::uint8_t* image, const midi::SendSettings& settings,
                           const midi::StopOnInterrupt& stop) {
  return send_dump(port, port_name, name, image, settings, stop, standard_voice());
}

midi::SendReport send_dump(midi::Stream& port, const std::string& port_name, const std::string& name,
                           const std::uint8_t* image, const midi::SendSettings& settings,
                           const midi::StopOnInterrupt& stop, Voice& voice) {
  // Without a port name the fault is made from the text alone, with no empty name before it.
  const auto fail = [&](const std::string& what) {
    voice.fault(port_name.empty() ? input_fault(what) : file_fault(port_name, what));
  };
  const int pace = settings.pace;
  // Rounded up: at a pace of 4000, (14179 + 3999) / 4000 gives 4 seconds, where plain division
  // would say 3. The pace must be at least 1, as it divides.
  const int duration = (kDumpBytes + pace - 1) / pace;
  voice.notice("Sending " + shown_name(name) + " to " + shown_name(port_name) + ", " + std::to_string(kDumpBytes) +
       " bytes in about " + std::to_string(duration) +
       " seconds: the instrument must be ready to take a MIDI data dump of all programs. Ctrl+C stops.");
  const auto start = std::chrono::steady_clock::now();
  midi::reach(midi::TransferStep::Start, stop.fd());
  bool halfway = false;
  midi::SendReport report = midi::send_message(port, image, kDumpBytes, settings, stop.fd(),
                                               [&](std::int32_t so_far) {
                                                 voice.progress(so_far, kDumpBytes);
                                                 // Middle is reached once, at the first progress
                                                 // report of 7089 bytes or more (14179 / 2 rounded
                                                 // down); halfway keeps later reports from repeating
                                                 // it.
                                                 if (halfway || so_far < kDumpBytes / 2) return;
                                                 halfway = true;
                                                 midi::reach(midi::TransferStep::Middle, stop.fd());
                                               });
  voice.progress_end();
  // A message cut off by a port that stalled is ended once more before the
  // port is closed, should the port take bytes again meanwhile.
  if (report.outcome == midi::Sent::Stalled && !report.ended && !stop.asked()) {
    voice.notice(shown_name(port_name) + ": the port takes nothing; waiting up to " +
                 seconds_text(midi::late_end_wait()) + " for it to take the 0xF7 that ends the message " +
                 (report.sent == 0 ? "an earlier send left open" : "begun"));
    midi::end_late(port, report, stop.fd());
    if (!report.ended && stop.asked()) report.tried_late = false;  // cut short: said as a plain failure
  }
  if (report.sent == kDumpBytes) midi::reach(midi::TransferStep::End, stop.fd());
  // All bytes gone is not enough: a port that stalled or failed at the very end still gets an
  // error line. A stop does get the success line, and is told after it.
  if (report.sent == kDumpBytes &&
      (report.outcome == midi::Sent::Done || report.outcome == midi::Sent::Stopped)) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char duration_text[32];
    std::snprintf(duration_text, sizeof duration_text, "%.1f", took);
    voice.line("sent " + shown_name(name) + ": " + std::to_string(kDumpBytes) + " bytes to " +
               shown_name(port_name) + " in " + duration_text + " seconds");
    if (stop.asked()) {
      // The stop came too late to cut anything off, yet the outcome becomes Stopped, so the `send`
      // command ends with kFault although the whole dump went.
      report.outcome = midi::Sent::Stopped;
      fail("stopped after the whole dump was sent");
    }
    return report;
  }
  fail(what_went_wrong(report, settings.left_open));
  return report;
}

}  // namespace cli
