// The evolving session's script reader on input without line ends: a line
// of 100 MB, and NUL bytes as /dev/zero gives them (cut at 100 MB, so that
// a run ends). Both take time linear in the input, and the memory they
// hold stays bounded by the line limit: max_rss_MB is the process's peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cli/line_editor.h"

namespace {

constexpr std::size_t kInputBytes = std::size_t{100} << 20;

// Writes count bytes of fill, then tail, to fd, and closes it.
void feed(int fd, char fill, std::size_t count, const std::string& tail) {
  const std::vector<char> block(std::size_t{1} << 16, fill);
  std::size_t left = count;
  while (left > 0) {
    const ssize_t n = write(fd, block.data(), std::min(left, block.size()));
    if (n <= 0) break;
    left -= static_cast<std::size_t>(n);
  }
  if (!tail.empty()) (void)!write(fd, tail.data(), tail.size());
  close(fd);
}

double peak_megabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Reads the whole input fed as above through standard input; the lines
// that came whole.
void read_fed(benchmark::State& state, char fill, const std::string& tail, const char* last) {
  const int kept_stdin = dup(STDIN_FILENO);
  for (auto _ : state) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    std::thread writer(feed, ends[1], fill, kInputBytes, tail);
    cli::ScriptReader reader;
    std::string seen;
    int too_long = 0;
    while (const std::optional<std::string> line = reader.next(-1)) {
      if (reader.too_long()) ++too_long;
      else seen = *line;
    }
    writer.join();
    if (too_long != 1 || seen != last) state.SkipWithError("the long line was not refused once");
    benchmark::DoNotOptimize(seen);
  }
  dup2(kept_stdin, STDIN_FILENO);
  close(kept_stdin);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kInputBytes));
  state.counters["max_rss_MB"] = peak_megabytes();
}

void BM_ScriptReaderLongLine(benchmark::State& state) {
  read_fed(state, 'a', "\nquit\n", "quit");
}
BENCHMARK(BM_ScriptReaderLongLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ScriptReaderZeros(benchmark::State& state) {
  read_fed(state, '\0', "", "");
}
BENCHMARK(BM_ScriptReaderZeros)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
