// The session's prompt on a terminal: libedit's line editing and history,
// its library loaded on first use (as ALSA's is), so that the full-screen
// program and the other commands never load it. Without the library the
// prompt still works, as a plain line read. A signal caught without a
// restart (the session's stop guard) ends a read.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>

#include "timbrale/fault.h"

namespace cli {

class LineEditor {
 public:
  LineEditor();

  // One line typed at the prompt (shown on standard error), without its
  // line end; nothing at the end of the input or when a signal ended the read.
  std::optional<std::string> read(const char* prompt);
  // Whether there is line editing; the fault that says why not.
  const Status& editing() const { return editing_; }

 private:
  std::optional<std::string> read_plain(const char* prompt);

  using Readline = char* (*)(const char*);
  using AddHistory = int (*)(const char*);
  Readline readline_ = nullptr;
  AddHistory add_history_ = nullptr;
  Status editing_;
};

// While it lives, a terminal on fd does not echo what is typed: a line
// typed ahead while a command is under way (a compare playing, a send)
// stays unseen in the terminal's input until the next prompt shows it as
// that prompt's input, instead of breaking into the command's lines. The
// terminal's modes are given back by restore() or at the end of its life;
// nothing is done where fd is no terminal or echoes nothing already.
class EchoHeld {
 public:
  explicit EchoHeld(int fd);
  ~EchoHeld() { restore(); }
  EchoHeld(const EchoHeld&) = delete;
  EchoHeld& operator=(const EchoHeld&) = delete;
  void restore();

 private:
  int fd_;
  bool held_ = false;
  struct termios saved_ {};
};

// The longest command line a session takes, its line end not counted.
constexpr std::size_t kLongestLine = 4096;

// The lines of a script on standard input (or another descriptor), read
// so that a stop asked for meanwhile (stop_fd readable) ends the wait for
// the next line. It keeps at most a line's worth of bytes and one read's,
// and looks at each byte once: time and memory stay bounded by the limit,
// whatever comes.
class ScriptReader {
 public:
  explicit ScriptReader(int fd = STDIN_FILENO) : fd_(fd) {}
  // The next line without its line end; nothing at the end of the input,
  // on a read error, or when stop_fd became readable. A line longer than
  // kLongestLine comes back empty as soon as it has passed the limit, with
  // too_long() true; the rest of it is skipped, unkept, by the next call.
  std::optional<std::string> next(int stop_fd);
  // Whether the line next() returned last was too long.
  bool too_long() const { return too_long_; }
  // Whether the input ended in a read error rather than at its end.
  bool failed() const { return error_ != 0; }
  // What that read error was, as the error line says it: "cannot be read
  // (Is a directory)".
  std::string failure() const;

 private:
  // A whole line from the buffer, or the empty line of one too long.
  std::optional<std::string> take_line();

  std::string buffer_;
  std::size_t scanned_ = 0;  // bytes of buffer_ known to hold no line end
  bool skipping_ = false;    // the rest of a line too long is being dropped
  bool too_long_ = false;
  bool ended_ = false;
  int error_ = 0;
  int fd_;
};

}  // namespace cli
