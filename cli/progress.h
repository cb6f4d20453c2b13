// The progress of a transfer on standard error: bytes so far of the whole,
// a bar and the time left.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// Bytes so far of the whole, a bar and the time left, on standard error
// when it is a terminal: redrawn in place, within the terminal's width,
// ended with a line end.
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
  int width_;
  bool drawn_ = false;
  std::size_t longest_ = 0;  // the longest line drawn since the last line end
  // The rate is measured from the first bytes on, not from the wait before them.
  std::int32_t first_done_ = 0;
  Clock::time_point first_{};
  Clock::time_point last_draw_{};
};

// The progress line for done bytes of total with seconds_left to go (a
// negative number when it is not known yet), in fewer than width columns:
// the bar grows shorter on a narrow terminal, and goes, and then the time.
std::string progress_line(std::int32_t done, std::int32_t total, int seconds_left, int width = 80);

}  // namespace cli
