// What the commands that talk to the instrument share: their command line,
// the stop guard, the port to use, and the sending of one dump.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cli/options.h"
#include "midi/ports.h"
#include "midi/stop.h"
#include "midi/stream.h"
#include "midi/transfer.h"

namespace cli {

// Why there are no MIDI ports at all: ALSA's library is missing, or it
// finds no card.
std::string no_midi_reason(const midi::PortList& list);
// Why there are no MIDI ports on the cards ALSA finds.
std::string cards_without_midi(const midi::PortList& list);

// The settings of receive and send: --port P and one number option.
struct TransferSettings {
  const char* port = nullptr;  // null: the one port there is
  std::optional<int> number;   // the number option's value, when given
};
using TransferOption = Option<TransferSettings>;

// What --port P is, in every command's help.
constexpr const char* kPortHelp =
    "a port's name from 'timbrale ports', or a part of its text found in no other (UM-ONE), or a "
    "device file (default: the only one)";

// --port P, as receive and send declare it.
constexpr TransferOption kPortOption = TransferOption::file<&TransferSettings::port>("port", "P", kPortHelp);

// The command line of receive and send: their options, --help, and one
// FILE operand (`operand` names it for the error when it is missing), which
// must not be empty. Returns the status to end with when the command is not
// to run; otherwise argv[optind] is the FILE.
std::optional<int> read_transfer_line(int argc, char* argv[], const OptionTable<TransferSettings, 2>& options,
                                      const char* operand, TransferSettings& settings);

// Runs a transfer command under one stop guard for the whole command, so
// that a stop at any moment ends it once; then ends the program as the
// stopping signal would (if one came), else returns the command's status.
int with_stop_guard(int argc, char* argv[],
                    int (*command)(int argc, char* argv[], const midi::StopOnInterrupt& stop));

// Opens the port given with --port (null: the one port there is that goes
// the given way): a device file (a name with a slash), which must be one
// that can be a port (see midi::not_a_port) and is refused before anything
// is opened; or the port that the name picks among ALSA's (midi::match_port),
// or a name ALSA knows beside them. On failure prints the error line ("no
// MIDI port named NAME" for a name ALSA does not know), sets status and
// returns null; name is the port's ALSA name or path either way.
std::unique_ptr<midi::Stream> open_chosen_port(const char* given, midi::Direction direction,
                                               std::string& name, int& status);

// Checks a dump before it goes on the wire (timbrale/dumpfile.h's
// check_sendable); on a failure prints "timbrale: NAME: " and what is
// wrong, and returns false.
bool sendable(const std::string& name, const std::uint8_t* image);

// Sends one dump (kDumpBytes of image, which passed sendable()) to an open
// port, at most pace bytes a second: first a line on standard error that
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
                           const std::uint8_t* image, int pace, const midi::StopOnInterrupt& stop);

}  // namespace cli
