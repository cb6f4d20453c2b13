// The session's prompt on a terminal: libedit's line editing and history,
// its library loaded on first use (as ALSA's is), so that the full-screen
// program and the other commands never load it. Without the library the
// prompt still works, as a plain line read.
#pragma once

#include <optional>
#include <string>

namespace cli {

class LineEditor {
 public:
  LineEditor();

  // One line typed at the prompt (shown on standard error), without its
  // line end; nothing at the end of the input or when a SIGINT came
  // (see interrupted()).
  std::optional<std::string> read(const char* prompt);
  // Whether the last read ended by a SIGINT.
  bool interrupted() const { return interrupted_; }
  // Why there is no line editing, empty when there is.
  const std::string& missing() const { return missing_; }

 private:
  std::optional<std::string> read_plain(const char* prompt);

  using Readline = char* (*)(const char*);
  using AddHistory = int (*)(const char*);
  Readline readline_ = nullptr;
  AddHistory add_history_ = nullptr;
  std::string missing_;
  bool interrupted_ = false;
};

}  // namespace cli
