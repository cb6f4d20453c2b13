// The progress of long work on standard error: bytes (or other things) so
// far of the whole, a bar and the time left.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// What a progress line counts, and how long the work goes on before it is
// shown: a transfer's bytes at once, a search's sounds after a second.
struct ProgressStyle {
  const char* unit = "bytes";
  std::chrono::milliseconds after{0};
};

// The lines of a transfer's progress as it goes: bytes so far of the
// whole, a bar and the time left, the rate measured from the first bytes
// on, a line no more often than a redraw wants one.
class ProgressLines {
 public:
  ProgressLines(std::int32_t total, int width, const char* unit = "bytes")
      : total_(total), width_(width), unit_(unit) {}
  // The line for done bytes so far, or nothing when the last one is too
  // recent (the last bytes always get one).
  std::optional<std::string> update(std::int32_t done);
  // A new message begins: the rate is measured anew.
  void restart() { done_ = 0; }

 private:
  using Clock = std::chrono::steady_clock;
  std::int32_t total_;
  int width_;
  const char* unit_;
  std::int32_t done_ = 0;
  // The rate is measured from the first bytes on, not from the wait before them.
  std::int32_t first_done_ = 0;
  Clock::time_point first_{};
  Clock::time_point last_draw_{};
};

// Bytes so far of the whole, a bar and the time left, on standard error
// when it is a terminal: redrawn in place, within the terminal's width,
// ended with a line end; nothing while the work is younger than the
// style's `after`.
class ProgressBar {
 public:
  explicit ProgressBar(std::int32_t total, ProgressStyle style = {});
  ~ProgressBar() { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void update(std::int32_t done);
  // Ends the line the bar is on, if it was drawn.
  void finish();

 private:
  ProgressLines lines_;
  bool shown_;
  std::chrono::steady_clock::time_point show_from_;
  bool drawn_ = false;
  std::size_t longest_ = 0;  // the longest line drawn since the last line end
};

// The progress line for done bytes (or units) of total with seconds_left
// to go (a negative number when it is not known yet), in fewer than width
// columns: the bar grows shorter on a narrow terminal, and goes, and then
// the time.
std::string progress_line(std::int32_t done, std::int32_t total, int seconds_left, int width = 80,
                          const char* unit = "bytes");

}  // namespace cli
