#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/terminal_text.h"

namespace cli {

namespace {

constexpr int kBarWidth = 30;
constexpr int kShortestBar = 5;
constexpr const char* kLongestLeft = "  99:59 left";
constexpr auto kRedraw = std::chrono::milliseconds(100);  // no more often than this

}  // namespace

std::string progress_line(std::int32_t done, std::int32_t total, int seconds_left, int width, const char* unit) {
  char counts[64];
  std::snprintf(counts, sizeof counts, "%5d of %d %s", done, total, unit);
  char left[32] = "";
  if (seconds_left >= 0)
    std::snprintf(left, sizeof left, "  %d:%02d left", seconds_left / 60, seconds_left % 60);
  // Fewer columns than the width: a line as wide as the terminal would
  // leave the cursor past its end.
  const int room = width - 1;
  // The room for the time is kept while it is not known yet, so that the
  // bar keeps its length.
  const int fixed = static_cast<int>(std::string(counts).size() + std::string(kLongestLeft).size()) + 3;
  const int bar = std::min(kBarWidth, room - fixed);
  if (bar >= kShortestBar) {
    // A message longer than a dump fills the bar and no more.
    const long long shown = std::clamp<long long>(done, 0, total);
    const int filled = total > 0 ? static_cast<int>(shown * bar / total) : 0;
    const std::string line =
        std::string(counts) + " [" + std::string(filled, '#') + std::string(bar - filled, '.') + "]" + left;
    if (static_cast<int>(line.size()) <= room) return line;
  }
  const std::string without_bar = std::string(counts) + left;
  if (static_cast<int>(without_bar.size()) <= room) return without_bar;
  const std::string just_counts = counts;
  return static_cast<int>(just_counts.size()) <= room ? just_counts : std::to_string(done);
}

std::optional<std::string> ProgressLines::update(std::int32_t done) {
  const Clock::time_point now = Clock::now();
  if (done_ == 0 || done < done_) {  // the first bytes of a message
    first_done_ = done;
    first_ = now;
  }
  done_ = done;
  // Across the messages of one receive too: a flood of short messages
  // redraws the one line no more often than this.
  if (now - last_draw_ < kRedraw && done != total_) return std::nullopt;
  last_draw_ = now;
  int seconds_left = -1;
  const double elapsed = std::chrono::duration<double>(now - first_).count();
  if (done >= total_) {
    seconds_left = 0;
  } else if (done > first_done_ && elapsed > 0) {
    seconds_left = static_cast<int>((total_ - done) * elapsed / (done - first_done_) + 0.5);
  }
  return progress_line(done, total_, seconds_left, width_, unit_);
}

ProgressBar::ProgressBar(std::int32_t total, ProgressStyle style)
    : lines_(total, line_width(), style.unit),
      shown_(isatty(STDERR_FILENO) == 1),
      show_from_(std::chrono::steady_clock::now() + style.after) {}

void ProgressBar::update(std::int32_t done) {
  if (!shown_) return;
  // The lines measure the rate from the first update on, drawn or not.
  std::optional<std::string> line = lines_.update(done);
  if (!line || (!drawn_ && std::chrono::steady_clock::now() < show_from_)) return;
  // Blanks over what is left of a longer line drawn before.
  const std::size_t length = line->size();
  if (length < longest_) line->append(longest_ - length, ' ');
  longest_ = std::max(longest_, length);
  std::fprintf(stderr, "\r%s", line->c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::finish() {
  lines_.restart();
  longest_ = 0;
  if (!drawn_) return;
  std::fputc('\n', stderr);
  drawn_ = false;
}

}  // namespace cli
