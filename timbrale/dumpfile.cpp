// Reading a dump file checks the whole of it before anything is taken from
// it: it is read into a buffer and unpacked into a scratch bank, and only a
// file that passes every check replaces the loaded banks.
//
// Writing never leaves a truncated dump file under the user's name, never
// replaces an existing file and leaves nothing else behind: the image goes
// to an unnamed file in the same directory (O_TMPFILE), is synced and read
// back, and only then gets its name with linkat(), which fails if the name
// exists; the directory is synced after. Where the file system has no
// unnamed files, a hidden named file takes its place, and its name is kept
// for the ending-signal handlers to remove; where it has no hard links
// either, the name is created exclusively and removed again if the write
// fails or a signal ends the program.
#include "timbrale/dumpfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/leftover.h"
#include "timbrale/savehooks.h"

namespace {

// ------------------------------------------------------------ reading

// Reads the whole of a regular file, up to the size of buffer; the count, or
// -1 when a read fails.
std::int32_t read_whole(int fd, std::uint8_t (&buffer)[kBufferBytes]) {
  std::int32_t total = 0;
  while (total < kBufferBytes) {
    const ssize_t n = read(fd, buffer + total, static_cast<std::size_t>(kBufferBytes - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    total += static_cast<std::int32_t>(n);
  }
  return total;
}

// Opens path for reading without blocking; only a regular file is taken.
int open_input(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fd;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  return fd;
}

// ------------------------------------------------------------ writing

enum class WriteResult { Ok, CannotOpen, CannotWrite, Exists, NotOffered };

void reach(SaveStep step, const char* temporary) {
  if (save_hooks().at != nullptr) save_hooks().at(step, temporary);
}

// Writes the image to fd in as many writes as it takes.
bool write_image(int fd, const std::uint8_t* image) {
  std::int32_t total = 0;
  while (total < kDumpBytes) {
    const ssize_t n = write(fd, image + total, static_cast<std::size_t>(kDumpBytes - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::int32_t>(n);
  }
  return total == kDumpBytes;
}

// The file holds exactly the image, read back from the start.
bool reads_back(int fd, const std::uint8_t* image) {
  std::uint8_t copy[kDumpBytes + 1];
  std::size_t total = 0;
  while (total < sizeof copy) {
    const ssize_t n = pread(fd, copy + total, sizeof copy - total, static_cast<off_t>(total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total == kDumpBytes && std::memcmp(copy, image, kDumpBytes) == 0;
}

// Writes, syncs and checks fd; temporary names it for the test seams.
bool fill(int fd, const std::uint8_t* image, const char* temporary) {
  if (!write_image(fd, image)) return false;
  reach(SaveStep::BeforeSync, temporary);
  if (fsync(fd) != 0 && errno != EINVAL) return false;  // EINVAL: nothing to sync to
  return reads_back(fd, image);
}

// Fills and closes fd.
bool fill_and_close(int fd, const std::uint8_t* image, const char* temporary) {
  const bool ok = fill(fd, image, temporary);
  return close(fd) == 0 && ok;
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
// sync a directory is left as it is.
bool sync_directory(const std::string& name) {
  const int fd = open(directory_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool ok = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  close(fd);
  return ok;
}

// The new name is written; once its directory is synced it is saved. If that
// fails, the name goes again: a file that may not survive is no save.
WriteResult named(const std::string& name, const char* temporary) {
  reach(SaveStep::Named, temporary);
  if (sync_directory(name)) return WriteResult::Ok;
  unlink(name.c_str());
  return WriteResult::CannotWrite;
}

// The permissions creat() would give a new file.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The image in an unnamed file in the target's directory, given its name
// only when it is complete: no ending of the program, not even kill -9 or a
// power loss, can leave a partial or temporary file behind. NotOffered where
// the file system has no unnamed files (or no /proc to name them through).
WriteResult write_unnamed(const std::string& name, const std::uint8_t* image, int& handle) {
  if (save_hooks().named_temporary_only) return WriteResult::NotOffered;
  handle = open(directory_of(name).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (handle < 0) {
    const int why = errno;
    if (why == EOPNOTSUPP || why == EISDIR || why == EINVAL || why == ENOSYS) return WriteResult::NotOffered;
    return WriteResult::CannotOpen;
  }
  if (!fill(handle, image, "")) {
    close(handle);
    return WriteResult::CannotWrite;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  const bool linked = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  const int why = errno;
  if (close(handle) != 0 && linked) {
    unlink(name.c_str());
    return WriteResult::CannotWrite;
  }
  if (linked) return named(name, "");
  return why == EEXIST ? WriteResult::Exists : WriteResult::NotOffered;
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
WriteResult write_in_place(const std::string& name, const std::uint8_t* image, int& handle) {
  {
    const platform::leftover::SignalsHeld held;
    handle = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) return errno == EEXIST ? WriteResult::Exists : WriteResult::CannotOpen;
    platform::leftover::remember(name.c_str());
  }
  if (!fill_and_close(handle, image, name.c_str())) {
    remove_remembered(name);
    return WriteResult::CannotWrite;
  }
  platform::leftover::forget();
  return named(name, name.c_str());
}

// The image in a hidden named file beside the target, then linked to its
// name, which fails if the name exists. An ending signal meanwhile removes
// the hidden file (kill -9 cannot be caught: it stays).
WriteResult write_named_temporary(const std::string& name, const std::uint8_t* image, int& handle) {
  std::string temporary = temporary_pattern(name);
  handle = create_remembered(temporary);
  if (handle < 0) return WriteResult::CannotOpen;
  if (fchmod(handle, new_file_mode()) != 0 || !fill_and_close(handle, image, temporary.c_str())) {
    remove_remembered(temporary);
    return WriteResult::CannotWrite;
  }
  const bool linked = link(temporary.c_str(), name.c_str()) == 0;
  const int why = errno;
  remove_remembered(temporary);
  if (linked) return named(name, temporary.c_str());
  if (why == EEXIST) return WriteResult::Exists;
  // No hard links here (or the link failed for another reason): the
  // exclusive create gives the outcome.
  return write_in_place(name, image, handle);
}

WriteResult write_new_file(const char* path, const std::uint8_t* image, int& handle) {
  const std::string name = path;
  if (name.empty() || name.back() == '/') return WriteResult::CannotOpen;
  const WriteResult unnamed = write_unnamed(name, image, handle);
  if (unnamed != WriteResult::NotOffered) return unnamed;
  return write_named_temporary(name, image, handle);
}

// A file-size limit makes a write fail with EFBIG instead of ending the program.
WriteResult write_ignoring_size_signal(const char* name, const std::uint8_t* image, int& handle) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool changed = sigaction(SIGXFSZ, &ignore, &previous) == 0;
  const WriteResult result = write_new_file(name, image, handle);
  if (changed) sigaction(SIGXFSZ, &previous, nullptr);
  return result;
}

}  // namespace

SaveHooks& save_hooks() {
  static SaveHooks hooks;
  return hooks;
}

const char* outcome_text(LoadOutcome outcome) {
  switch (outcome) {
    case LoadOutcome::Loaded:
      return " File Successfully Loaded  <Hit Any Key>";
    case LoadOutcome::NoSuchFile:
      return "File Does Not Exist!!!";
    case LoadOutcome::CannotOpen:
      return "Could Not Open Input File!!!";
    case LoadOutcome::WrongLength:
      return "Not a Valid M1 SYSEX file -- Wrong File Length!!!";
    case LoadOutcome::EightBitData:
      return "SYSEX FILE INVALID - FOUND 8-BIT DATA!!!";
    case LoadOutcome::NoSentinel:
      return "SYSEX FILE INVALID - End-of-data Sentinel Not Found!!!";
  }
  return "";
}

const char* outcome_text(SaveOutcome outcome) {
  switch (outcome) {
    case SaveOutcome::Written:
      return " File Successfully Written  <Hit Any Key>";
    case SaveOutcome::Exists:
      return "File Exists - Select Another Name!!!";
    case SaveOutcome::CannotOpen:
      return "Could Not Open Output File!!!";
    case SaveOutcome::CannotWrite:
      return "Could Not Write Output File!!!";
  }
  return "";
}

bool name_exists(const char* path) {
  struct stat entry;
  return lstat(path, &entry) == 0;
}

LoadOutcome check_dump(const std::uint8_t* data, std::int32_t count, Bank& bank) {
  if (count != kDumpBytes) return LoadOutcome::WrongLength;
  switch (unpack_bank(data, bank)) {
    case UnpackResult::EightBitData:
      return LoadOutcome::EightBitData;
    case UnpackResult::SentinelMissing:
      return LoadOutcome::NoSentinel;
    case UnpackResult::Ok:
      break;
  }
  return LoadOutcome::Loaded;
}

LoadOutcome read_dump(const char* path, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count,
                      int& handle, Bank& bank) {
  if (!name_exists(path)) return LoadOutcome::NoSuchFile;
  handle = open_input(path);
  if (handle < 0) return LoadOutcome::CannotOpen;
  count = read_whole(handle, buffer);
  close(handle);
  return check_dump(buffer, count, bank);
}

SaveOutcome write_dump(const char* path, const std::uint8_t* image, int& handle) {
  if (name_exists(path)) return SaveOutcome::Exists;
  switch (write_ignoring_size_signal(path, image, handle)) {
    case WriteResult::Exists:
      return SaveOutcome::Exists;
    case WriteResult::CannotOpen:
    case WriteResult::NotOffered:
      return SaveOutcome::CannotOpen;
    case WriteResult::CannotWrite:
      return SaveOutcome::CannotWrite;
    case WriteResult::Ok:
      break;
  }
  return SaveOutcome::Written;
}

LoadOutcome load_bank(const char* path) {
  Bank scratch;
  const LoadOutcome outcome = read_dump(path, buff, bytes, inhandle, scratch);
  if (outcome != LoadOutcome::Loaded) return outcome;
  std::memcpy(buff2, buff, kDumpBytes);
  std::memcpy(parm, scratch, sizeof parm);
  std::memcpy(parm2, parm, sizeof parm2);
  loadflag = 1;
  return outcome;
}

SaveOutcome save_bank(const char* path) {
  if (name_exists(path)) return SaveOutcome::Exists;
  pack_bank(parm2, buff2);
  const SaveOutcome outcome = write_dump(path, buff2, outhandl);
  if (outcome == SaveOutcome::Written) {
    bytes = kDumpBytes;
    saveflag = 0;
  } else if (outcome == SaveOutcome::CannotWrite) {
    bytes = -1;  // the write fell short or failed
  }
  return outcome;
}
