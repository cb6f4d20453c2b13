#include "cli/session_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/cli.h"
#include "cli/evolve_options.h"
#include "cli/support.h"
#include "timbrale/newfile.h"
#include "timbrale/words.h"

namespace cli {

namespace {

// Why the log cannot be made at path, before the session starts.
std::string log_refusal(const char* path) {
  struct stat info {};
  if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) return "is a directory: the log is a new file";
  return "exists: the log is never written over";
}

// The first word of the command line that holds a line end, which would
// split the log's first line; null when none does.
const char* word_with_line_end(int argc, char* argv[]) {
  for (int i = 0; i < argc; ++i)
    if (std::strchr(argv[i], '\n') != nullptr) return argv[i];
  return nullptr;
}

// Whether the log and OUT are one file, which the first save would meet.
bool same_file(const char* log, const char* out) {
  std::error_code error;
  const std::filesystem::path a = std::filesystem::weakly_canonical(std::filesystem::absolute(log), error);
  if (error) return false;
  const std::filesystem::path b = std::filesystem::weakly_canonical(std::filesystem::absolute(out), error);
  return !error && a == b;
}

}  // namespace

std::string command_comment(int argc, char* argv[], int seed, bool seed_given) {
  std::string line = std::string("# timbrale ") + argv[0];
  if (!seed_given) line += " --seed " + std::to_string(seed);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") {
      for (; i < argc; ++i) line += " " + shell_word(argv[i]);
      break;
    }
    if (is_log_option(word) || is_resume_option(word)) {
      if (word.find('=') == std::string::npos) ++i;  // its value is the next word
      continue;
    }
    if (is_screen_option(word)) continue;  // the log replays at the prompt or in a script
    line += " " + shell_word(word);
  }
  return line;
}

Status check_log(const char* path, const char* out, int argc, char* argv[]) {
  if (name_exists(path)) return file_fault(path, log_refusal(path), FaultKind::Output);
  if (same_file(path, out))
    return file_fault(path, "is OUT too: the log and the bank are two files", FaultKind::Output);
  if (const char* word = word_with_line_end(argc, argv))
    return file_fault(word,
                      "a line end in a name would split the log's first line: rename it, or go without --log",
                      FaultKind::Output);
  return {};
}

SessionLog::~SessionLog() {
  if (fd_ >= 0) close(fd_);
}

Status SessionLog::open(const char* path, const std::string& first_line) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    const std::string why = errno == EEXIST
                                ? log_refusal(path)
                                : std::string("cannot create the log (") + std::strerror(errno) + ")";
    return file_fault(path, why, FaultKind::Output);
  }
  fd_ = fd;
  path_ = path;
  const Status first = append(first_line);
  if (!first) {
    close(fd_);
    fd_ = -1;
  }
  return first;
}

Status SessionLog::record(const std::string& line) {
  if (fd_ < 0 || lost_) return {};
  const Status appended = append(line);
  lost_ = !appended;
  return appended;
}

// The line and its line end in one write; what a short write leaves is
// written after it, and a line that cannot be finished is cut off again.
Status SessionLog::append(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  int error = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (done == text.size()) {
    whole_ += static_cast<off_t>(done);
    return {};
  }
  std::string cut;
  if (done > 0)
    cut = ftruncate(fd_, whole_) == 0 && lseek(fd_, whole_, SEEK_SET) == whole_
              ? "; the part of the line written was cut off, so that the log ends with a whole line"
              : std::string("; the line is cut short in it (") + std::strerror(errno) + ")";
  return output_fault("the log " + shown_name(path_) + " can no longer be written: " + std::strerror(error) + cut);
}

}  // namespace cli
