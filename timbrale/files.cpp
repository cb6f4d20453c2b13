// The load and save screens of dump files.
//
// Loading checks the whole file before it takes anything from it: the file
// is read into buff and unpacked into a scratch bank, and only a file that
// passes every check replaces buff2, parm and parm2. A failed load of any
// kind leaves the banks, the image and loadflag as they were, so a typing
// slip at the load prompt never costs the programs already loaded.
//
// Saving never leaves a truncated dump file under the user's name and never
// replaces an existing file: the image goes to a new hidden file in the same
// directory first, is synced and read back, and only then gets its name with
// link(), which fails if the name exists. Where the file system has no hard
// links, the name is created exclusively and removed again if the write
// fails.
#include "timbrale/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "keyboard/keyboard.h"
#include "mylib/toolkit.h"
#include "platform/pc.h"
#include "screen/screen.h"
#include "timbrale/bank.h"
#include "timbrale/state.h"

namespace {

constexpr std::uint8_t kPromptColumn = 12;
constexpr std::uint8_t kPromptRow = 17;
constexpr std::uint8_t kNameColumn = 27;
constexpr std::uint8_t kOutcomeColumn = 12;
constexpr std::uint8_t kOutcomeRow = 19;
constexpr std::uint8_t kNameAttribute = 14;  // yellow on black
constexpr std::uint8_t kNameWidth = 12;
constexpr std::uint8_t kShiftTab = 15;  // extended code that ends the edit like Enter

const char* const kPrompt = "Enter File -->            ";

const char* const kNoSuchFile = "File Does Not Exist!!!";
const char* const kCannotOpenInput = "Could Not Open Input File!!!";
const char* const kWrongLength = "Not a Valid M1 SYSEX file -- Wrong File Length!!!";
const char* const kEightBitData = "SYSEX FILE INVALID - FOUND 8-BIT DATA!!!";
const char* const kNoSentinel = "SYSEX FILE INVALID - End-of-data Sentinel Not Found!!!";
const char* const kLoaded = " File Successfully Loaded  <Hit Any Key>";

const char* const kFileExists = "File Exists - Select Another Name!!!";
const char* const kCannotOpenOutput = "Could Not Open Output File!!!";
const char* const kCannotWrite = "Could Not Write Output File!!!";
const char* const kWritten = " File Successfully Written  <Hit Any Key>";

// ------------------------------------------------------------ the screen

// The prompt line with the name in fname, then the edit of the name.
void ask_file_name() {
  setcolor(13, 44, 0);
  setcolor(13, 44, 1);
  locate(kPromptColumn, kPromptRow);
  platform::con_puts(kPrompt);
  locate(kNameColumn, kPromptRow);
  platform::con_printf("%s", fname);
  edit_line(fname, kNameColumn, kPromptRow, kNameAttribute, kNameWidth, 0, kShiftTab, 0, 'x');
}

void report(const char* outcome) {
  locate(kOutcomeColumn, kOutcomeRow);
  platform::con_puts(outcome);
  wait_key();
  cls();
}

// Any directory entry of that name counts, a dangling link included.
bool name_exists(const char* name) {
  struct stat entry;
  return lstat(name, &entry) == 0;
}

// ------------------------------------------------------------ loading

// Reads the whole of a regular file, up to the size of buff; the count, or
// -1 when a read fails.
std::int32_t read_whole(int fd) {
  std::int32_t total = 0;
  while (total < kBufferBytes) {
    const ssize_t n = read(fd, buff + total, static_cast<std::size_t>(kBufferBytes - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    total += static_cast<std::int32_t>(n);
  }
  return total;
}

// Opens fname for reading without blocking; only a regular file is taken.
bool open_input() {
  inhandle = open(fname, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (inhandle < 0) return false;
  struct stat info;
  if (fstat(inhandle, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(inhandle);
    return false;
  }
  return true;
}

const char* read_dump_file() {
  if (!name_exists(fname)) return kNoSuchFile;
  if (!open_input()) return kCannotOpenInput;
  bytes = read_whole(inhandle);
  close(inhandle);
  if (bytes != kDumpBytes) return kWrongLength;

  Bank scratch;
  switch (unpack_bank(buff, scratch)) {
    case UnpackResult::EightBitData:
      return kEightBitData;
    case UnpackResult::SentinelMissing:
      return kNoSentinel;
    case UnpackResult::Ok:
      break;
  }
  std::memcpy(buff2, buff, kDumpBytes);
  std::memcpy(parm, scratch, sizeof parm);
  std::memcpy(parm2, parm, sizeof parm2);
  loadflag = 1;
  return kLoaded;
}

// ------------------------------------------------------------ saving

enum class WriteResult { Ok, CannotOpen, CannotWrite, Exists };

// Writes the image to fd in as many writes as it takes; bytes holds the
// count written, or -1 when a write fails.
bool write_image(int fd) {
  std::int32_t total = 0;
  while (total < kDumpBytes) {
    const ssize_t n = write(fd, buff2 + total, static_cast<std::size_t>(kDumpBytes - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes = -1;
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::int32_t>(n);
  }
  bytes = total;
  return total == kDumpBytes;
}

// The file holds exactly the image, read back from the start.
bool reads_back(int fd) {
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
  return total == kDumpBytes && std::memcmp(copy, buff2, kDumpBytes) == 0;
}

// Writes, syncs, checks and closes outhandl.
bool fill_output() {
  bool ok = write_image(outhandl);
  if (ok && fsync(outhandl) != 0 && errno != EINVAL) ok = false;  // EINVAL: nothing to sync to
  if (ok && !reads_back(outhandl)) ok = false;
  if (close(outhandl) != 0) ok = false;
  return ok;
}

// The permissions creat() would give a new file.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Where there are no hard links: the name itself, created exclusively.
WriteResult write_in_place(const char* name) {
  outhandl = open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (outhandl < 0) return errno == EEXIST ? WriteResult::Exists : WriteResult::CannotOpen;
  if (!fill_output()) {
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

WriteResult write_new_file(const char* name) {
  const std::string target = name;
  if (target.empty() || target.back() == '/') return WriteResult::CannotOpen;

  std::string temporary = temporary_pattern(target);
  outhandl = mkostemp(temporary.data(), O_CLOEXEC);
  if (outhandl < 0) return WriteResult::CannotOpen;
  if (fchmod(outhandl, new_file_mode()) != 0 || !fill_output()) {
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
  return write_in_place(name);
}

// A file-size limit makes a write fail with EFBIG instead of ending the program.
WriteResult write_ignoring_size_signal(const char* name) {
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  const bool changed = sigaction(SIGXFSZ, &ignore, &previous) == 0;
  const WriteResult result = write_new_file(name);
  if (changed) sigaction(SIGXFSZ, &previous, nullptr);
  return result;
}

const char* write_dump_file() {
  if (name_exists(fname)) return kFileExists;
  pack_bank(parm2, buff2);
  switch (write_ignoring_size_signal(fname)) {
    case WriteResult::Exists:
      return kFileExists;
    case WriteResult::CannotOpen:
      return kCannotOpenOutput;
    case WriteResult::CannotWrite:
      return kCannotWrite;
    case WriteResult::Ok:
      break;
  }
  saveflag = 0;
  return kWritten;
}

}  // namespace

void loadfile() {
  ask_file_name();
  report(read_dump_file());
}

void savefile() {
  std::strcpy(fname, fxname);
  ask_file_name();
  report(write_dump_file());
}
