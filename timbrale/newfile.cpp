// The writer of new files (newfile.h): the unnamed file linked to its name,
// and its fallbacks. Where the file system has no unnamed files, the
// hidden named file's name is kept for the ending-signal handlers to
// remove; where it has no hard links either, the name is created
// exclusively and removed again if the write fails or a signal ends the
// program.
#include "timbrale/newfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "platform/leftover.h"
#include "platform/signal_ignored.h"
#include "timbrale/savehooks.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

enum class Step { Ok, CannotOpen, CannotWrite, Exists, NotOffered };

// A step of the write and the error number it met.
struct WriteResult {
  Step step = Step::Ok;
  int error = 0;
};

WriteResult failed(Step step) {
  return {step, errno};
}

void reach(SaveStep step, const char* temporary) {
  if (save_hooks().at != nullptr) save_hooks().at(step, temporary);
}

// Writes the bytes to fd in as many writes as it takes; the error number,
// 0 when they are all written.
int write_bytes(int fd, Bytes bytes) {
  std::size_t total = 0;
  while (total < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + total, bytes.size() - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    total += static_cast<std::size_t>(n);
  }
  return 0;
}

// The file holds exactly the bytes, read back from the start; the error
// number, 0 when it does.
int reads_back(int fd, Bytes bytes) {
  std::vector<std::uint8_t> copy(bytes.size() + 1);
  std::size_t total = 0;
  while (total < copy.size()) {
    const ssize_t n = pread(fd, copy.data() + total, copy.size() - total, static_cast<off_t>(total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total == bytes.size() && std::equal(bytes.begin(), bytes.end(), copy.begin()) ? 0 : EIO;
}

// Writes, syncs and checks fd; temporary names it for the test seams. The
// error number, 0 when it holds the bytes.
int fill(int fd, Bytes bytes, const char* temporary) {
  if (const int error = write_bytes(fd, bytes)) return error;
  reach(SaveStep::BeforeSync, temporary);
  if (fsync(fd) != 0 && errno != EINVAL) return errno;  // EINVAL: nothing to sync to
  return reads_back(fd, bytes);
}

// Fills and closes fd.
int fill_and_close(int fd, Bytes bytes, const char* temporary) {
  const int error = fill(fd, bytes, temporary);
  const int closed = close(fd) == 0 ? 0 : errno;
  return error != 0 ? error : closed;
}

// The directory part of name ("." for a bare name), and the hidden name
// beside it that a named temporary file is made from.
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

std::string temporary_pattern(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, base) + "." + name.substr(base) + ".XXXXXX";
}

// Syncs the directory that holds name, so that a new name in it survives a
// crash of the machine. Only a failed sync counts: a directory that cannot be
// read (one the user may write to but not list) or a file system that cannot
// sync a directory is left as it is. The error number, 0 when it is done.
int sync_directory(const std::string& name) {
  const int fd = open(directory_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  const int error = fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
  close(fd);
  return error;
}

// The new name is written; once its directory is synced it is saved. If that
// fails, the name goes again: a file that may not survive is no save.
WriteResult named(const std::string& name, const char* temporary) {
  reach(SaveStep::Named, temporary);
  const int error = sync_directory(name);
  if (error == 0) return {};
  unlink(name.c_str());
  return {Step::CannotWrite, error};
}

// The permissions creat() would give a new file.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// An unnamed file in the target's directory, to be given its name only
// when it is complete: no ending of the program, not even kill -9 or a
// power loss, can leave a partial or temporary file behind. NotOffered
// where the file system has no unnamed files.
WriteResult open_unnamed(const std::string& name, int& fd) {
  if (save_hooks().named_temporary_only) return {Step::NotOffered, 0};
  fd = open(directory_of(name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd >= 0) return {};
  const int why = errno;
  if (why == EOPNOTSUPP || why == EISDIR || why == EINVAL || why == ENOSYS) return {Step::NotOffered, why};
  return {Step::CannotOpen, why};
}

// Creates a file from pattern and keeps its name for the ending signals, as
// one step.
int create_remembered(std::string& pattern) {
  const platform::leftover::SignalsHeld held;
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) platform::leftover::remember(pattern.c_str());
  return fd;
}

// Removes a file made by create_remembered (or remembered with it) and forgets it.
void remove_remembered(const std::string& path) {
  const platform::leftover::SignalsHeld held;
  unlink(path.c_str());
  platform::leftover::forget();
}

// Where there are no hard links: the name itself, created exclusively, and
// removed again if anything fails or an ending signal comes first.
WriteResult write_in_place(const std::string& name, Bytes bytes, int& handle) {
  {
    const platform::leftover::SignalsHeld held;
    handle = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) return failed(errno == EEXIST ? Step::Exists : Step::CannotOpen);
    platform::leftover::remember(name.c_str());
  }
  if (const int error = fill_and_close(handle, bytes, name.c_str())) {
    remove_remembered(name);
    return {Step::CannotWrite, error};
  }
  platform::leftover::forget();
  return named(name, name.c_str());
}

// The bytes in the hidden named file fd (made by create_remembered from
// temporary), then linked to its name, which fails if the name exists. An
// ending signal meanwhile removes the hidden file (kill -9 cannot be
// caught: it stays).
WriteResult fill_named_temporary(const std::string& name, const std::string& temporary, int fd, Bytes bytes,
                                 int& handle) {
  handle = fd;
  const int error = fchmod(fd, new_file_mode()) != 0 ? errno : fill_and_close(fd, bytes, temporary.c_str());
  if (error != 0) {
    remove_remembered(temporary);
    return {Step::CannotWrite, error};
  }
  const bool linked = link(temporary.c_str(), name.c_str()) == 0;
  const int why = errno;
  remove_remembered(temporary);
  if (linked) return named(name, temporary.c_str());
  if (why == EEXIST) return {Step::Exists, why};
  // No hard links here (or the link failed for another reason): the
  // exclusive create gives the outcome.
  return write_in_place(name, bytes, handle);
}

// The bytes in the unnamed file fd, then linked to its name.
WriteResult fill_unnamed(const std::string& name, int fd, Bytes bytes, int& handle) {
  handle = fd;
  if (const int error = fill(fd, bytes, "")) {
    close(fd);
    return {Step::CannotWrite, error};
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const bool linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  const int why = errno;
  if (close(fd) != 0 && linked) {
    const int error = errno;
    unlink(name.c_str());
    return {Step::CannotWrite, error};
  }
  if (linked) return named(name, "");
  return {why == EEXIST ? Step::Exists : Step::NotOffered, why};
}

SaveResult result_of(const WriteResult& result) {
  switch (result.step) {
    case Step::Ok:
      return {SaveOutcome::Written, 0};
    case Step::Exists:
      return {SaveOutcome::Exists, result.error};
    case Step::CannotOpen:
    case Step::NotOffered:
      return {SaveOutcome::CannotOpen, result.error};
    case Step::CannotWrite:
      return {SaveOutcome::CannotWrite, result.error};
  }
  return {SaveOutcome::CannotWrite, result.error};
}

}  // namespace

SaveHooks& save_hooks() {
  static SaveHooks hooks;
  return hooks;
}

bool name_exists(const char* path) {
  struct stat entry;
  return lstat(path, &entry) == 0;
}

NewFile::~NewFile() {
  if (kind_ == Kind::None) return;
  close(fd_);
  if (kind_ == Kind::Named) remove_remembered(temporary_);
}

SaveResult prepare_new_file(const char* path, NewFile& file) {
  file.name_ = path;
  struct stat entry;
  if (lstat(path, &entry) == 0) return {SaveOutcome::Exists, EEXIST};
  // A name that cannot be looked up (too long, a directory on the way that
  // may not be searched) cannot be given to the file either.
  if (errno != ENOENT) return {SaveOutcome::CannotOpen, errno};
  if (file.name_.empty()) return {SaveOutcome::CannotOpen, ENOENT};
  if (file.name_.back() == '/') return {SaveOutcome::CannotOpen, EISDIR};
  const WriteResult unnamed = open_unnamed(file.name_, file.fd_);
  if (unnamed.step == Step::Ok) {
    file.kind_ = NewFile::Kind::Unnamed;
    return {};
  }
  if (unnamed.step != Step::NotOffered) return result_of(unnamed);
  file.temporary_ = temporary_pattern(file.name_);
  file.fd_ = create_remembered(file.temporary_);
  if (file.fd_ < 0) return {SaveOutcome::CannotOpen, errno};
  file.kind_ = NewFile::Kind::Named;
  return {};
}

SaveResult commit_new_file(NewFile& file, Bytes bytes) {
  // A file-size limit makes a write fail with EFBIG instead of ending the program.
  const platform::SignalIgnored size_signal(SIGXFSZ);
  const NewFile::Kind kind = std::exchange(file.kind_, NewFile::Kind::None);
  WriteResult result{Step::CannotOpen, EBADF};
  if (kind == NewFile::Kind::Unnamed) {
    result = fill_unnamed(file.name_, file.fd_, bytes, file.written_through_);
    if (result.step != Step::NotOffered) return result_of(result);
    // Unnamed files that cannot be given a name (no /proc): a named one.
    file.temporary_ = temporary_pattern(file.name_);
    file.fd_ = create_remembered(file.temporary_);
    if (file.fd_ < 0) return {SaveOutcome::CannotOpen, errno};
    return result_of(
        fill_named_temporary(file.name_, file.temporary_, file.fd_, bytes, file.written_through_));
  }
  if (kind == NewFile::Kind::Named)
    result = fill_named_temporary(file.name_, file.temporary_, file.fd_, bytes, file.written_through_);
  return result_of(result);
}

SaveResult write_new_file(const char* path, Bytes bytes) {
  NewFile file;
  const SaveResult prepared = prepare_new_file(path, file);
  if (prepared.outcome != SaveOutcome::Written) return prepared;
  return commit_new_file(file, bytes);
}
