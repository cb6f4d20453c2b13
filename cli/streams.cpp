/*
 * Moves dumps through the standard descriptors with raw read and write, past stdio's buffers,
 * while summaries go through stdio. The checks for '-' and for terminals consume no data, so a
 * command can make them before it reads. Input is drained to its end and then handed to
 * check_dump; output is checked, written, and only then summed up. Failures come back as a Status,
 * which the caller reports.
 */
#include "cli/streams.h"

#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/cli.h"
#include "timbrale/dumpfile.h"
#include "timbrale/text_lines.h"

namespace cli {

namespace {

constexpr const char* kStandardInput = "standard input";
constexpr const char* kStandardOutput = "standard output";
constexpr const char* kTerminalInput = "is a terminal: give the dump as a file, or from a file or a pipe";
constexpr const char* kTerminalOutput =
    "is a terminal: give OUT as a file, or send standard output to a file or a pipe";

// Reads fd to its end into image, keeping at most kBufferBytes; the count
// of all bytes read (more than kBufferBytes when there were more), or -1
// when a read fails.
std::int64_t read_to_end(int fd, std::uint8_t (&image)[kBufferBytes]) {
  std::int64_t total = 0;
  std::uint8_t beyond[4096];
  for (;;) {
    // Once image is full, the rest is read into beyond and only counted: the total still shows
    // that the input was too long, and nothing is written past the buffer.
    std::uint8_t* to = total < kBufferBytes ? image + total : beyond;
    const std::size_t room =
        total < kBufferBytes ? static_cast<std::size_t>(kBufferBytes - total) : sizeof beyond;
    const ssize_t n = read(fd, to, room);
    // A signal that interrupts the read before any byte came is no error, so the read is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return total;
    total += n;
  }
}

// Goes on after a short write from where it stopped. A write that takes nothing counts as a
// failure, since trying again could loop without end.
bool write_all(int fd, const std::uint8_t* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// What a summary repeats, in parentheses.
std::vector<std::string> parenthesised(const std::vector<std::string>& repeated) {
  std::vector<std::string> units;
  // The parentheses are joined to the first and last units, so that a line break can't part them
  // from their words: "--start 84", "--end 99" become "(--start 84", "--end 99)". A single unit
  // gets both, and an empty list gives none.
  for (std::size_t i = 0; i < repeated.size(); ++i)
    units.push_back((i == 0 ? "(" : "") + repeated[i] + (i + 1 == repeated.size() ? ")" : ""));
  return units;
}

// The summary's lines on stream: one line where it fits.
void put_summary(std::FILE* stream, const RunSummary& summary) {
  const std::vector<std::string> repeated = parenthesised(summary.repeated);
  std::vector<std::string> units = summary.done;
  units.insert(units.end(), repeated.begin(), repeated.end());
  std::vector<std::string> lines = output_lines(units, {.lead = "", .indent = 2});
  // Done and repeated are first laid out together; only when that takes more than one line are
  // they laid out again apart, with repeated on lines of its own.
  if (lines.size() > 1 && !repeated.empty()) {
    lines = output_lines(summary.done, {.lead = "", .indent = 2});
    for (std::string& line : output_lines(repeated, {.lead = "  ", .indent = 3})) lines.push_back(std::move(line));
  }
  for (const std::string& line : lines) std::fprintf(stream, "%s\n", line.c_str());
}

Status write_standard_output(const std::uint8_t* image, const RunSummary& summary) {
  Bank scratch;
  // Only the outcome matters here; scratch is dropped. The check stands before the first write, so
  // a bad image leaves standard output without a byte of it.
  if (const LoadOutcome checked = check_dump(image, kDumpBytes, scratch); checked != LoadOutcome::Loaded)
    return file_fault(kStandardOutput, outcome_text(checked),
                      FaultKind::Output);  // the core made a bad image
  // Text still in stdio's buffer has to go out first, because write_all goes past that buffer and
  // would put the dump ahead of it.
  if (std::fflush(stdout) != 0 || !write_all(STDOUT_FILENO, image, kDumpBytes))
    return file_fault(kStandardOutput, std::string("cannot write the dump: ") + std::strerror(errno),
                      FaultKind::Output);
  put_summary(stderr, summary);
  return {};
}

// Why standard output failed when the write that failed has gone by (an
// earlier flush): a descriptor closed, a pipe without a reader, or unknown.
int lost_output_reason() {
  if (fcntl(STDOUT_FILENO, F_GETFD) < 0) return EBADF;
  pollfd ready{STDOUT_FILENO, POLLOUT, 0};
  // The timeout of 0 makes this a look, not a wait. POLLERR on the write end of a pipe means that
  // its read end is closed.
  if (poll(&ready, 1, 0) == 1 && (ready.revents & POLLERR) != 0) return EPIPE;
  return EIO;
}

}  // namespace

bool is_standard_stream(const char* path) {
  return std::strcmp(path, "-") == 0;
}

Status read_standard_input(Dump& dump) {
  const std::int64_t count = read_to_end(STDIN_FILENO, dump.image);
  if (count < 0)
    return file_fault(kStandardInput,
                      std::string(outcome_text(LoadOutcome::CannotOpen)) + " (" + std::strerror(errno) + ")");
  // Clamped before it is narrowed to 32 bits: 4294981475 bytes would otherwise wrap to 14179, the
  // length of a real dump. One more than kBufferBytes is enough to show that the input was longer
  // than the buffer.
  const auto kept = static_cast<std::int32_t>(count > kBufferBytes ? kBufferBytes + 1 : count);
  const LoadOutcome outcome = check_dump(dump.image, kept, dump.bank);
  if (outcome == LoadOutcome::Loaded) return {};
  return file_fault(kStandardInput, outcome_text(outcome));
}

Status one_standard_input(std::initializer_list<const char*> inputs) {
  return one_standard_input(std::span(inputs.begin(), inputs.size()));
}

// Null entries are skipped, so a command can pass an input that was not given as it is.
Status one_standard_input(std::span<const char* const> inputs) {
  int dashes = 0;
  for (const char* input : inputs)
    if (input != nullptr && is_standard_stream(input)) ++dashes;
  if (dashes <= 1) return {};
  return usage_fault("only one input can be '-', standard input (a file of that name is ./-)");
}

Status no_terminal(std::initializer_list<const char*> inputs, const char* out) {
  return no_terminal(std::span(inputs.begin(), inputs.size()), out);
}

Status no_terminal(std::span<const char* const> inputs, const char* out) {
  for (const char* input : inputs)
    if (input != nullptr && is_standard_stream(input) && isatty(STDIN_FILENO) == 1)
      return usage_fault(std::string(kStandardInput) + ": " + kTerminalInput);
  if (out != nullptr && is_standard_stream(out) && isatty(STDOUT_FILENO) == 1)
    return usage_fault(std::string(kStandardOutput) + ": " + kTerminalOutput);
  return {};
}

// Only done is split into words, between which a line may break; each entry of repeated stays one
// unit, spaces and all.
RunSummary summary_of_run(const std::string& done, const std::vector<std::string>& repeated) {
  return {.done = words_of(done), .repeated = repeated};
}

Status write_output(const char* out, const std::uint8_t* image, const RunSummary& summary) {
  if (is_standard_stream(out)) return write_standard_output(image, summary);
  // The summary is reached only after the file is written, so a failed save prints no success
  // line.
  if (const SaveResult saved = write_dump(out, image); saved.outcome != SaveOutcome::Written)
    return file_fault(out, outcome_line(saved), FaultKind::Output);
  put_summary(stdout, summary);
  return {};
}

Status flush_output() {
  // Cleared so that a value found after the flush comes from this flush. When fflush succeeds but
  // ferror tells of an earlier failure, errno stays 0 and lost_output_reason is asked instead.
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return {};
  const int reason = errno != 0 ? errno : lost_output_reason();
  __fpurge(stdout);
  std::clearerr(stdout);
  return file_fault(kStandardOutput, std::string("cannot be written (") + std::strerror(reason) + ")",
                    FaultKind::Output);
}

}  // namespace cli
