// One dump sent to the instrument, by `send` and by any command that
// sends: checked for the wire first, then sent with its lines.
#pragma once

#include <cstdint>
#include <string>

#include "cli/voice.h"
#include "midi/stop.h"
#include "midi/stream.h"
#include "midi/transfer.h"
#include "timbrale/fault.h"

namespace cli {

// Whether a dump can go on the wire (timbrale/dumpfile.h's
// check_sendable); the input fault "NAME: " and what is wrong.
Status sendable(const std::string& name, const std::uint8_t* image);

// Sends one dump (kDumpBytes of image, which passed sendable()) to an open
// port, at most settings.pace bytes a second (settings.left_open: an
// earlier send left its message open on this port's wire): first a line on standard error that
// says what goes where and what the instrument must be ready for, then the
// progress on a terminal, then the outcome, saying only what reached the
// port: "sent NAME: 14179 bytes to PORT in 4.5 seconds" on standard output
// when the whole dump went, an error line otherwise. A stop asked for
// through stop ends this send (a message begun is ended with 0xF7); the
// stop stays asked for, and the caller decides whether the command ends
// (send) or, after stop.clear(), goes on (a session). A stop that comes as
// the last byte leaves is told after the outcome line. name is what is
// sent, as shown (a file name).
midi::SendReport send_dump(midi::Stream& port, const std::string& port_name, const std::string& name,
                           const std::uint8_t* image, const midi::SendSettings& settings,
                           const midi::StopOnInterrupt& stop);
// The same, its lines and progress said by voice.
midi::SendReport send_dump(midi::Stream& port, const std::string& port_name, const std::string& name,
                           const std::uint8_t* image, const midi::SendSettings& settings,
                           const midi::StopOnInterrupt& stop, Voice& voice);

}  // namespace cli
