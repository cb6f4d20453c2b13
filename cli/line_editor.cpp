#include "cli/line_editor.h"

#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace cli {

namespace {

constexpr const char* kLibrary = "libedit.so.2";  // the run-time name of Debian's libedit2

}  // namespace

LineEditor::LineEditor() {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    editing_ = input_fault(std::string("cannot load ") + kLibrary + " (package libedit2): no line editing");
    return;
  }
  readline_ = reinterpret_cast<Readline>(dlsym(library, "readline"));
  add_history_ = reinterpret_cast<AddHistory>(dlsym(library, "add_history"));
  auto* out = static_cast<FILE**>(dlsym(library, "rl_outstream"));
  auto* catch_signals = static_cast<int*>(dlsym(library, "rl_catch_signals"));
  if (readline_ == nullptr || add_history_ == nullptr || out == nullptr) {
    editing_ = input_fault(std::string(kLibrary) + " lacks readline: no line editing");
    readline_ = nullptr;
    dlclose(library);
    return;
  }
  *out = stderr;  // the prompt is not a result
  // The session's own guard answers the signals; the library's handlers
  // would end the program instead.
  if (catch_signals != nullptr) *catch_signals = 0;
  // The library stays loaded for the rest of the run.
}

std::optional<std::string> LineEditor::read(const char* prompt) {
  if (readline_ == nullptr) return read_plain(prompt);
  char* typed = readline_(prompt);
  if (typed == nullptr) return std::nullopt;
  std::string line = typed;
  // readline hands over a malloc'ed string, so it is copied first and then freed here.
  std::free(typed);
  if (!line.empty()) add_history_(line.c_str());
  return line;
}

std::optional<std::string> LineEditor::read_plain(const char* prompt) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  // A line typed ahead while echo was held (EchoHeld) is in the terminal
  // already and was not shown: it is shown after the prompt as it is read.
  // (A terminal's read in its line mode takes one line, so no other is
  // left in stdin's buffer.)
  pollfd pending{.fd = STDIN_FILENO, .events = POLLIN, .revents = 0};
  const bool typed_ahead = poll(&pending, 1, 0) > 0;
  std::string line;
  for (;;) {
    const int c = std::fgetc(stdin);
    if (c == EOF) {
      const bool interrupted = std::ferror(stdin) != 0;
      std::clearerr(stdin);
      if (interrupted || line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') {
      if (typed_ahead && isatty(STDIN_FILENO)) std::fprintf(stderr, "%s\n", line.c_str());
      return line;
    }
    line.push_back(static_cast<char>(c));
  }
}

EchoHeld::EchoHeld(int fd) : fd_(fd) {
  if (!isatty(fd) || tcgetattr(fd, &saved_) != 0 || (saved_.c_lflag & ECHO) == 0) return;
  termios quiet = saved_;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSANOW: what was typed stays in the terminal's input, to be read.
  held_ = tcsetattr(fd, TCSANOW, &quiet) == 0;
}

void EchoHeld::restore() {
  if (!std::exchange(held_, false)) return;
  tcsetattr(fd_, TCSANOW, &saved_);
}

// Takes one line from buffer_, or nullopt when more bytes are needed. An empty string with
// too_long_ set stands for an overlong line, reported once, even before its newline arrives;
// skipping_ then discards the rest across calls.
std::optional<std::string> ScriptReader::take_line() {
  for (;;) {
    const std::size_t end = buffer_.find('\n', scanned_);
    if (end == std::string::npos) {
      if (skipping_) buffer_.clear();
      if (buffer_.size() > kLongestLine) {
        buffer_.clear();
        skipping_ = true;
        too_long_ = true;
      }
      // The next search starts at the new bytes only.
      scanned_ = buffer_.size();
      if (too_long_) return std::string();
      return std::nullopt;
    }
    const bool longer = !skipping_ && end > kLongestLine;
    // With "ab\ncd" buffered, end is 2: "ab" is returned and "cd" stays.
    std::string line = longer ? std::string() : buffer_.substr(0, end);
    buffer_.erase(0, end + 1);
    scanned_ = 0;
    too_long_ = longer;
    if (!std::exchange(skipping_, false)) return line;
  }
}

std::string ScriptReader::failure() const {
  return std::string("cannot be read (") + std::strerror(error_) + ")";
}

std::optional<std::string> ScriptReader::next(int stop_fd) {
  too_long_ = false;
  for (;;) {
    if (std::optional<std::string> line = take_line()) return line;
    if (ended_) {
      scanned_ = 0;
      if (buffer_.empty() || std::exchange(skipping_, false)) {
        buffer_.clear();
        return std::nullopt;
      }
      return std::exchange(buffer_, std::string());
    }
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, stop_fd >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      ended_ = true;
      continue;
    }
    if (stop_fd >= 0 && fds[1].revents != 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) error_ = errno;
      ended_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace cli
