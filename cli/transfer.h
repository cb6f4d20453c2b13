// What receive and send share: the port to use, and the progress bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "midi/ports.h"
#include "midi/stream.h"

namespace cli {

// Why there are no MIDI ports at all: ALSA's library is missing, or it
// finds no card.
std::string no_midi_reason(const midi::PortList& list);

// The command line of receive and send: --port P, one number option with
// its range, --help, and one FILE operand. settings.number keeps its
// default when the option is not given. Returns the status to end with
// when the command is not to run; otherwise argv[optind] is the FILE.
struct TransferSettings {
  const char* port = nullptr;  // null: the one port there is
  int number;                  // the number option's value
};
struct NumberRange {
  const char* name;  // "timeout", "pace"
  int low;
  int high;
};
std::optional<int> read_transfer_line(int argc, char* argv[], const NumberRange& range, const char* operand,
                                      TransferSettings& settings);

// Opens the port given with --port (null: the one port there is that goes
// the given way). On failure prints the error line, sets status and
// returns null; name is the port's name either way.
std::unique_ptr<midi::Stream> open_chosen_port(const char* given, midi::Direction direction,
                                               std::string& name, int& status);

// Bytes so far of the whole, a bar and the time left, on standard error
// when it is a terminal: redrawn in place, ended with a line end.
class ProgressBar {
 public:
  explicit ProgressBar(std::int32_t total);
  ~ProgressBar() { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::int32_t done);
  // Ends the line the bar is on, if it was drawn.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;
  std::int32_t total_;
  std::int32_t done_ = 0;
  bool shown_;
  bool drawn_ = false;
  // The rate is measured from the first bytes on, not from the wait before them.
  std::int32_t first_done_ = 0;
  Clock::time_point first_{};
  Clock::time_point last_draw_{};
};

// The progress line for done bytes of total with seconds_left to go (a
// negative number when it is not known yet).
std::string progress_line(std::int32_t done, std::int32_t total, int seconds_left);

}  // namespace cli
