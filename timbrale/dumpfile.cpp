// Reading a dump file checks the whole of it before anything is taken from
// it: it is read into a buffer and unpacked into a scratch bank, and only a
// file that passes every check may replace what a caller holds. Writing one
// is the writer of new files' (newfile.h) with the dump's size.
#include "timbrale/dumpfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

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

Status check_sendable(const std::uint8_t* data, std::int32_t count) {
  Bank bank;
  if (const LoadOutcome loaded = check_dump(data, count, bank); loaded != LoadOutcome::Loaded)
    return input_fault(outcome_text(loaded));
  char what[160] = "";
  if (data[0] != kSysexStart) {
    std::snprintf(what, sizeof what, "not a system-exclusive message: it begins with 0x%02X, not 0xF0",
                  data[0]);
    return input_fault(what);
  }
  for (int at = 1; at < kHeaderBytes; ++at) {
    if ((data[at] & 0x80) == 0) continue;
    std::snprintf(what, sizeof what,
                  "header byte %d is 0x%02X, a MIDI status byte: it would %s the message on the wire", at,
                  data[at], data[at] == kSentinel ? "end" : "break");
    return input_fault(what);
  }
  return {};
}

int open_dump(const char* path, LoadResult& result) {
  struct stat entry;
  if (lstat(path, &entry) != 0) {
    const int error = errno;
    const bool absent = error == ENOENT || error == ENOTDIR;
    result = {absent ? LoadOutcome::NoSuchFile : LoadOutcome::CannotOpen, error};
    return -1;
  }
  int error = 0;
  const int fd = open_input(path, error);
  if (fd < 0) result = {LoadOutcome::CannotOpen, error};
  return fd;
}

LoadResult read_open_dump(int fd, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count, Bank& bank) {
  count = read_whole(fd, buffer);
  const int error = count < 0 ? errno : 0;
  close(fd);
  return {check_dump(buffer, count, bank), error};
}

LoadResult read_dump(const char* path, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count,
                     Bank& bank) {
  LoadResult result;
  const int fd = open_dump(path, result);
  if (fd < 0) return result;
  return read_open_dump(fd, buffer, count, bank);
}

SaveResult commit_dump(DumpWrite& write, const std::uint8_t* image) {
  return commit_new_file(write, {image, static_cast<std::size_t>(kDumpBytes)});
}

SaveResult write_dump(const char* path, const std::uint8_t* image) {
  return write_new_file(path, {image, static_cast<std::size_t>(kDumpBytes)});
}
