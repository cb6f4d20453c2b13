/*
 * Sends a session's messages to the terminal through one shared object, which holds a progress bar
 * between calls.
 */
#include "cli/voice.h"

#include <cstdio>
#include <optional>

#include "cli/cli.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"

namespace cli {

namespace {

class StandardVoice final : public Voice {
 public:
  void line(const std::string& text) override {
    put_lines(stdout, text);
    // Without this, a result could wait in the buffer when output is piped.
    std::fflush(stdout);
  }
  void notice(const std::string& text) override { tell(text); }
  void fault(const Fault& fault) override { say(fault); }
  void progress(std::int32_t done, std::int32_t total) override {
    // The first call fixes the bar's total; later totals are ignored until progress_end() drops
    // the bar.
    if (!bar_) bar_.emplace(total);
    bar_->update(done);
  }
  void progress_end() override { bar_.reset(); }

 private:
  std::optional<ProgressBar> bar_;
};

}  // namespace

Voice& standard_voice() {
  static StandardVoice voice;
  return voice;
}

}  // namespace cli
