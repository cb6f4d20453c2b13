// Where the lines of a session's port go: what a send is about to do, its
// progress and its outcome, and the port's errors. The line face's voice is
// the terminal's standard streams; a full-screen face shows them on its
// screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "timbrale/fault.h"

namespace cli {

class Voice {
 public:
  virtual ~Voice() = default;
  // A line of results ("sent NAME: 14179 bytes to PORT in 4.5 seconds").
  virtual void line(const std::string& text) = 0;
  // A notice: what is about to happen, what to do.
  virtual void notice(const std::string& text) = 0;
  // An error line, a fault's text.
  virtual void fault(const Fault& fault) = 0;
  // A transfer's progress: done bytes of total so far, until progress_end().
  virtual void progress(std::int32_t done, std::int32_t total) = 0;
  virtual void progress_end() = 0;
};

// The terminal's standard streams: results on standard output in lines
// within its width (put_lines), the rest on standard error (tell, say), the
// progress as a bar (ProgressBar).
Voice& standard_voice();

}  // namespace cli
