// Dump files on disk: reading and checking one, the outcomes' texts, and
// writing one with the writer of new files (newfile.h). The one
// implementation of these rules, used by the load and save screens and by
// the commands alike. Nothing here touches the console or the full-screen
// program's state; paths are names in the file system's own encoding.
#pragma once

#include <cstdint>
#include <string>

#include "timbrale/bank.h"
#include "timbrale/fault.h"
#include "timbrale/newfile.h"

enum class LoadOutcome {
  Loaded,
  NoSuchFile,    // no directory entry of that name
  CannotOpen,    // it exists but cannot be opened, or is not a regular file
  WrongLength,   // the read failed or the file is not 14179 bytes long
  EightBitData,  // a byte from offset 6 to 14177 has bit 7 set
  NoSentinel,    // the byte at offset 14178 is not 0xF7
};

// An outcome with the system's error number it met (0: none), so that the
// commands can add the cause to the screens' texts.
struct LoadResult {
  LoadOutcome outcome = LoadOutcome::Loaded;
  int error = 0;
};

// The error of a file that is there but is not a regular file (a FIFO, a
// device): the system has no number for it.
constexpr int kNotRegularFile = -1;

// The load and save screens' outcome texts.
const char* outcome_text(LoadOutcome outcome);
const char* outcome_text(SaveOutcome outcome);

// The text, and the cause in parentheses where it says more than the text:
// "Could Not Open Input File!!! (Is a directory)"; as the commands say it.
std::string outcome_line(const LoadResult& result);
std::string outcome_line(const SaveResult& result);

// Checks count bytes of data as a dump file: the length, the 8-bit data and
// the end byte, in that order. On success bank holds the unpacked programs;
// on failure bank may hold some of them and must not be used.
LoadOutcome check_dump(const std::uint8_t* data, std::int32_t count, Bank& bank);

// Whether count bytes of data can go to the instrument as one
// system-exclusive message: check_dump first (its fault, the load screen's
// text), then the header, which the load checks do not look at: on the
// wire it must begin with 0xF0, and a status byte among its other bytes
// would end the message (an 0xF7) or break it. The input fault says which
// ("not a system-exclusive message: it begins with 0x00, not 0xF0").
Status check_sendable(const std::uint8_t* data, std::int32_t count);

// Reads the file at path into buffer (at most kBufferBytes, without waiting
// on anything that is not a regular file) and checks it. count is the
// number of bytes read, or -1 when the read failed. A name the system
// cannot look up (too long, a directory on the way that may not be
// searched) cannot be opened; only a name that is not there does not exist.
LoadResult read_dump(const char* path, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count, Bank& bank);

// read_dump in its two steps, for a caller that keeps the descriptor: the
// lookup and the open (the descriptor, or -1 with the failure in result),
// then the read, the close and the check.
int open_dump(const char* path, LoadResult& result);
LoadResult read_open_dump(int fd, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count, Bank& bank);

// A new dump file: a new file (newfile.h) of the kDumpBytes of an image.
using DumpWrite = NewFile;
inline SaveResult prepare_dump(const char* path, DumpWrite& write) {
  return prepare_new_file(path, write);
}
SaveResult commit_dump(DumpWrite& write, const std::uint8_t* image);
SaveResult write_dump(const char* path, const std::uint8_t* image);
