// The session's prompt on a terminal: libedit's line editing and history,
// its library loaded on first use (as ALSA's is), so that the full-screen
// program and the other commands never load it. Without the library the
// prompt still works, as a plain line read. A signal caught without a
// restart (the session's stop guard) ends a read.
#pragma once

#include <optional>
#include <string>

namespace cli {

class LineEditor {
 public:
  LineEditor();

  // One line typed at the prompt (shown on standard error), without its
  // line end; nothing at the end of the input or when a signal ended the read.
  std::optional<std::string> read(const char* prompt);
  // Why there is no line editing, empty when there is.
  const std::string& missing() const { return missing_; }

 private:
  std::optional<std::string> read_plain(const char* prompt);

  using Readline = char* (*)(const char*);
  using AddHistory = int (*)(const char*);
  Readline readline_ = nullptr;
  AddHistory add_history_ = nullptr;
  std::string missing_;
};

// The lines of a script on standard input, read so that a stop asked for
// meanwhile (stop_fd readable) ends the wait for the next line.
class ScriptReader {
 public:
  // The next line without its line end; nothing at the end of the input,
  // on a read error, or when stop_fd became readable.
  std::optional<std::string> next(int stop_fd);

 private:
  std::string buffer_;
  bool ended_ = false;
};

}  // namespace cli
