// The script reader of evolve and --resume: the input comes through a pipe
// and is read to its end. Every line comes back as it was, without its
// line end, the last one too when it has none; a line longer than
// kLongestLine comes back empty, marked too long, and nothing of it is
// kept; after the end, nothing more.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/line_editor.h"
#include "fuzz/check.h"

namespace {

struct Line {
  std::string text;
  bool too_long;
};

// The lines of input as the reader must give them.
FUZZ_ORACLE std::vector<Line> expected_lines(std::string_view input) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < input.size()) {
    const std::size_t end = std::min(input.find('\n', at), input.size());
    const std::string_view line = input.substr(at, end - at);
    if (line.size() > cli::kLongestLine)
      lines.push_back({"", true});
    else
      lines.push_back({std::string(line), false});
    at = end + 1;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return 0;
  // A pipe holds 64 KiB, more than the fuzzer's longest input.
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(pipe_fds[1], data + written, size - written);
    FUZZ_CHECK(n > 0, "the pipe took no more");
    written += static_cast<std::size_t>(n);
  }
  close(pipe_fds[1]);
  const std::vector<Line> expected =
      expected_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  cli::ScriptReader reader(pipe_fds[0]);
  std::size_t count = 0;
  while (const std::optional<std::string> line = reader.next(-1)) {
    FUZZ_CHECK(count < expected.size(), "a line more than the input holds");
    const Line& wanted = expected[count];
    FUZZ_CHECK(reader.too_long() == wanted.too_long, "line " + std::to_string(count) + ": too long or not");
    FUZZ_CHECK(*line == wanted.text, "line " + std::to_string(count) + " differs");
    ++count;
  }
  FUZZ_CHECK(count == expected.size(),
             std::to_string(count) + " lines of " + std::to_string(expected.size()));
  FUZZ_CHECK(!reader.failed(), "a read error on a pipe");
  FUZZ_CHECK(!reader.next(-1), "a line after the end");
  close(pipe_fds[0]);
  return 0;
}
