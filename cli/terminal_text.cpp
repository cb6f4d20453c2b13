#include "cli/terminal_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

namespace cli {

namespace {

constexpr int kPlainWidth = 80;  // a stream that is not a terminal

}  // namespace

int line_width(std::FILE* stream) {
  const int fd = fileno(stream);
  winsize size{};
  if (fd >= 0 && isatty(fd) == 1 && ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kPlainWidth;
}

std::string lines_within(const std::string& text, int columns, const Hanging& start) {
  return wrap_words(words_of(text), columns - 1, start);
}

void put_lines(std::FILE* stream, const std::string& text, const Hanging& start) {
  if (isatty(fileno(stream)) == 1) {
    std::fputs(lines_within(text, line_width(stream), start).c_str(), stream);
    return;
  }
  // Into a file or a pipe a name longer than a line stays whole, for grep.
  for (const std::string& line : output_lines(words_of(text), start)) std::fprintf(stream, "%s\n", line.c_str());
}

void tell(const std::string& text) {
  if (isatty(STDERR_FILENO) == 1)
    put_lines(stderr, text);
  else
    std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

}  // namespace cli
