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
#include <utility>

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
// On failure -1, with the error number in error.
int open_input(const char* path, int& error) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return fd;
  }
  struct stat info;
  const bool looked = fstat(fd, &info) == 0;
  if (!looked || !S_ISREG(info.st_mode)) {
    error = !looked ? errno : S_ISDIR(info.st_mode) ? EISDIR : kNotRegularFile;
    close(fd);
    return -1;
  }
  return fd;
}

// ------------------------------------------------------------ writing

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

// Writes the image to fd in as many writes as it takes; the error number,
// 0 when it is all written.
int write_image(int fd, const std::uint8_t* image) {
  std::int32_t total = 0;
  while (total < kDumpBytes) {
    const ssize_t n = write(fd, image + total, static_cast<std::size_t>(kDumpBytes - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    total += static_cast<std::int32_t>(n);
  }
  return 0;
}

// The file holds exactly the image, read back from the start; the error
// number, 0 when it does.
int reads_back(int fd, const std::uint8_t* image) {
  std::uint8_t copy[kDumpBytes + 1];
  std::size_t total = 0;
  while (total < sizeof copy) {
    const ssize_t n = pread(fd, copy + total, sizeof copy - total, static_cast<off_t>(total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total == kDumpBytes && std::memcmp(copy, image, kDumpBytes) == 0 ? 0 : EIO;
}

// Writes, syncs and checks fd; temporary names it for the test seams. The
// error number, 0 when it holds the image.
int fill(int fd, const std::uint8_t* image, const char* temporary) {
  if (const int error = write_image(fd, image)) return error;
  reach(SaveStep::BeforeSync, temporary);
  if (fsync(fd) != 0 && errno != EINVAL) return errno;  // EINVAL: nothing to sync to
  return reads_back(fd, image);
}

// Fills and closes fd.
int fill_and_close(int fd, const std::uint8_t* image, const char* temporary) {
  const int error = fill(fd, image, temporary);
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
WriteResult write_in_place(const std::string& name, const std::uint8_t* image, int& handle) {
  {
    const platform::leftover::SignalsHeld held;
    handle = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) return failed(errno == EEXIST ? Step::Exists : Step::CannotOpen);
    platform::leftover::remember(name.c_str());
  }
  if (const int error = fill_and_close(handle, image, name.c_str())) {
    remove_remembered(name);
    return {Step::CannotWrite, error};
  }
  platform::leftover::forget();
  return named(name, name.c_str());
}

// The image in the hidden named file fd (made by create_remembered from
// temporary), then linked to its name, which fails if the name exists. An
// ending signal meanwhile removes the hidden file (kill -9 cannot be
// caught: it stays).
WriteResult fill_named_temporary(const std::string& name, const std::string& temporary, int fd,
                                 const std::uint8_t* image, int& handle) {
  handle = fd;
  const int error = fchmod(fd, new_file_mode()) != 0 ? errno : fill_and_close(fd, image, temporary.c_str());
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
  return write_in_place(name, image, handle);
}

// The image in the unnamed file fd, then linked to its name.
WriteResult fill_unnamed(const std::string& name, int fd, const std::uint8_t* image, int& handle) {
  handle = fd;
  if (const int error = fill(fd, image, "")) {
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

// A file-size limit makes a write fail with EFBIG instead of ending the program.
class SizeSignalIgnored {
 public:
  SizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    changed_ = sigaction(SIGXFSZ, &ignore, &previous_) == 0;
  }
  ~SizeSignalIgnored() {
    if (changed_) sigaction(SIGXFSZ, &previous_, nullptr);
  }
  SizeSignalIgnored(const SizeSignalIgnored&) = delete;
  SizeSignalIgnored& operator=(const SizeSignalIgnored&) = delete;

 private:
  struct sigaction previous_ {};
  bool changed_ = false;
};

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

namespace {

// The cause, where it says more than the outcome's text.
std::string with_cause(const char* text, int error, int said) {
  if (error == 0 || error == said) return text;
  const std::string cause = error == kNotRegularFile ? "not a regular file" : std::strerror(error);
  return std::string(text) + " (" + cause + ")";
}

}  // namespace

std::string outcome_line(const LoadResult& result) {
  return with_cause(outcome_text(result.outcome), result.error,
                    result.outcome == LoadOutcome::NoSuchFile ? ENOENT : 0);
}

std::string outcome_line(const SaveResult& result) {
  return with_cause(outcome_text(result.outcome), result.error,
                    result.outcome == SaveOutcome::Exists ? EEXIST : 0);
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

WireOutcome check_sendable(const std::uint8_t* data, std::int32_t count, Bank& bank, LoadOutcome& loaded,
                           int& at) {
  loaded = check_dump(data, count, bank);
  if (loaded != LoadOutcome::Loaded) return WireOutcome::NotADump;
  at = 0;
  if (data[0] != kSysexStart) return WireOutcome::NoStartByte;
  for (at = 1; at < kHeaderBytes; ++at)
    if ((data[at] & 0x80) != 0) return WireOutcome::StatusInHeader;
  return WireOutcome::Sendable;
}

LoadResult read_dump(const char* path, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count, int& handle,
                     Bank& bank) {
  struct stat entry;
  if (lstat(path, &entry) != 0) {
    const int error = errno;
    const bool absent = error == ENOENT || error == ENOTDIR;
    return {absent ? LoadOutcome::NoSuchFile : LoadOutcome::CannotOpen, error};
  }
  int error = 0;
  handle = open_input(path, error);
  if (handle < 0) return {LoadOutcome::CannotOpen, error};
  count = read_whole(handle, buffer);
  error = count < 0 ? errno : 0;
  close(handle);
  return {check_dump(buffer, count, bank), error};
}

DumpWrite::~DumpWrite() {
  if (kind_ == Kind::None) return;
  close(fd_);
  if (kind_ == Kind::Named) remove_remembered(temporary_);
}

SaveResult prepare_dump(const char* path, DumpWrite& write) {
  write.name_ = path;
  struct stat entry;
  if (lstat(path, &entry) == 0) return {SaveOutcome::Exists, EEXIST};
  // A name that cannot be looked up (too long, a directory on the way that
  // may not be searched) cannot be given to the file either.
  if (errno != ENOENT) return {SaveOutcome::CannotOpen, errno};
  if (write.name_.empty()) return {SaveOutcome::CannotOpen, ENOENT};
  if (write.name_.back() == '/') return {SaveOutcome::CannotOpen, EISDIR};
  const WriteResult unnamed = open_unnamed(write.name_, write.fd_);
  if (unnamed.step == Step::Ok) {
    write.kind_ = DumpWrite::Kind::Unnamed;
    return {};
  }
  if (unnamed.step != Step::NotOffered) return result_of(unnamed);
  write.temporary_ = temporary_pattern(write.name_);
  write.fd_ = create_remembered(write.temporary_);
  if (write.fd_ < 0) return {SaveOutcome::CannotOpen, errno};
  write.kind_ = DumpWrite::Kind::Named;
  return {};
}

SaveResult commit_dump(DumpWrite& write, const std::uint8_t* image, int& handle) {
  const SizeSignalIgnored size_signal;
  const DumpWrite::Kind kind = std::exchange(write.kind_, DumpWrite::Kind::None);
  WriteResult result{Step::CannotOpen, EBADF};
  if (kind == DumpWrite::Kind::Unnamed) {
    result = fill_unnamed(write.name_, write.fd_, image, handle);
    if (result.step != Step::NotOffered) return result_of(result);
    // Unnamed files that cannot be given a name (no /proc): a named one.
    write.temporary_ = temporary_pattern(write.name_);
    write.fd_ = create_remembered(write.temporary_);
    if (write.fd_ < 0) return {SaveOutcome::CannotOpen, errno};
    return result_of(fill_named_temporary(write.name_, write.temporary_, write.fd_, image, handle));
  }
  if (kind == DumpWrite::Kind::Named)
    result = fill_named_temporary(write.name_, write.temporary_, write.fd_, image, handle);
  return result_of(result);
}

SaveResult write_dump(const char* path, const std::uint8_t* image, int& handle) {
  DumpWrite write;
  const SaveResult prepared = prepare_dump(path, write);
  if (prepared.outcome != SaveOutcome::Written) return prepared;
  return commit_dump(write, image, handle);
}

LoadResult load_bank(const char* path) {
  Bank scratch;
  const LoadResult outcome = read_dump(path, buff, bytes, inhandle, scratch);
  if (outcome.outcome != LoadOutcome::Loaded) return outcome;
  std::memcpy(buff2, buff, kDumpBytes);
  std::memcpy(parm, scratch, sizeof parm);
  std::memcpy(parm2, parm, sizeof parm2);
  loadflag = 1;
  return outcome;
}

SaveResult save_bank(const char* path) {
  if (name_exists(path)) return {SaveOutcome::Exists, EEXIST};
  pack_bank(parm2, buff2);
  const SaveResult outcome = write_dump(path, buff2, outhandl);
  if (outcome.outcome == SaveOutcome::Written) {
    bytes = kDumpBytes;
    saveflag = 0;
  } else if (outcome.outcome == SaveOutcome::CannotWrite) {
    bytes = -1;  // the write fell short or failed
  }
  return outcome;
}
