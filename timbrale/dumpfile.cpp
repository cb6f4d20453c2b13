// Reading a dump file checks the whole of it before anything is taken from
// it: it is read into a buffer and unpacked into a scratch bank, and only a
// file that passes every check replaces the loaded banks.
//
// Writing never leaves a truncated dump file under the user's name and never
// replaces an existing file: the image goes to a new hidden file in the same
// directory first, is synced and read back, and only then gets its name with
// link(), which fails if the name exists. Where the file system has no hard
// links, the name is created exclusively and removed again if the write
// fails.
#include "timbrale/dumpfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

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

enum class WriteResult { Ok, CannotOpen, CannotWrite, Exists };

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

// Writes, syncs, checks and closes fd.
bool fill_output(int fd, const std::uint8_t* image) {
  bool ok = write_image(fd, image);
  if (ok && fsync(fd) != 0 && errno != EINVAL) ok = false;  // EINVAL: nothing to sync to
  if (ok && !reads_back(fd, image)) ok = false;
  if (close(fd) != 0) ok = false;
  return ok;
}

// The permissions creat() would give a new file.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Where there are no hard links: the name itself, created exclusively.
WriteResult write_in_place(const char* name, const std::uint8_t* image, int& handle) {
  handle = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (handle < 0) return errno == EEXIST ? WriteResult::Exists : WriteResult::CannotOpen;
  if (!fill_output(handle, image)) {
    unlink(name);
    return WriteResult::CannotWrite;
  }
  return WriteResult::Ok;
}

// The hidden name beside name that the image is written to first.
std::string temporary_pattern(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return name.substr(0, base) + "." + name.substr(base) + ".XXXXXX";
}

WriteResult write_new_file(const char* name, const std::uint8_t* image, int& handle) {
  const std::string target = name;
  if (target.empty() || target.back() == '/') return WriteResult::CannotOpen;

  std::string temporary = temporary_pattern(target);
  handle = mkostemp(temporary.data(), O_CLOEXEC);
  if (handle < 0) return WriteResult::CannotOpen;
  if (fchmod(handle, new_file_mode()) != 0 || !fill_output(handle, image)) {
    unlink(temporary.c_str());
    return WriteResult::CannotWrite;
  }
  if (link(temporary.c_str(), name) == 0) {
    unlink(temporary.c_str());
    return WriteResult::Ok;
  }
  const int why = errno;
  unlink(temporary.c_str());
  if (why == EEXIST) return WriteResult::Exists;
  // No hard links here (or the link failed for another reason): the
  // exclusive create gives the outcome.
  return write_in_place(name, image, handle);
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

LoadOutcome read_dump(const char* path, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count, int& handle,
                      Bank& bank) {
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
