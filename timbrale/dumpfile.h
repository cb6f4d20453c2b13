// Dump files on disk: reading and checking one, writing one safely, and the
// load and save of the program-wide banks built on them. The one
// implementation of these rules, used by the load and save screens and by
// the commands alike. Nothing here touches the console; paths are names in
// the file system's own encoding.
#pragma once

#include <cstdint>
#include <string>

#include "timbrale/bank.h"
#include "timbrale/state.h"

enum class LoadOutcome {
  Loaded,
  NoSuchFile,    // no directory entry of that name
  CannotOpen,    // it exists but cannot be opened, or is not a regular file
  WrongLength,   // the read failed or the file is not 14179 bytes long
  EightBitData,  // a byte from offset 6 to 14177 has bit 7 set
  NoSentinel,    // the byte at offset 14178 is not 0xF7
};

enum class SaveOutcome {
  Written,
  Exists,       // a directory entry of that name exists (or appeared meanwhile)
  CannotOpen,   // the file cannot be created
  CannotWrite,  // the write, the sync or the read-back failed; nothing is left behind
};

// An outcome with the system's error number it met (0: none), so that the
// commands can add the cause to the screens' texts.
struct LoadResult {
  LoadOutcome outcome = LoadOutcome::Loaded;
  int error = 0;
};
struct SaveResult {
  SaveOutcome outcome = SaveOutcome::Written;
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

// Any directory entry of that name counts, a dangling link included.
bool name_exists(const char* path);

// Checks count bytes of data as a dump file: the length, the 8-bit data and
// the end byte, in that order. On success bank holds the unpacked programs;
// on failure bank may hold some of them and must not be used.
LoadOutcome check_dump(const std::uint8_t* data, std::int32_t count, Bank& bank);

// Whether a dump can go to the instrument as one system-exclusive
// message. The load checks do not look at the header; on the wire it must
// begin with 0xF0, and a status byte among its other bytes would end the
// message (an 0xF7) or break it.
enum class WireOutcome {
  Sendable,
  NotADump,        // it fails the load checks: loaded says which
  NoStartByte,     // the first byte is not 0xF0
  StatusInHeader,  // a header byte after the first has bit 7 set
};

// Checks count bytes of data as a dump to send: check_dump first (its
// outcome in loaded, its bank in bank), then the header. at is the offset
// of the byte found wrong in the header.
WireOutcome check_sendable(const std::uint8_t* data, std::int32_t count, Bank& bank, LoadOutcome& loaded,
                           int& at);

// Reads the file at path into buffer (at most kBufferBytes, without waiting
// on anything that is not a regular file) and checks it. count is the
// number of bytes read, or -1 when the read failed; handle is the
// descriptor the file was read through. A name the system cannot look up
// (too long, a directory on the way that may not be searched) cannot be
// opened; only a name that is not there does not exist.
LoadResult read_dump(const char* path, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count, int& handle,
                     Bank& bank);

// A new dump file in two steps: prepare_dump() makes sure that it can be
// written before its bytes are there (the temporary file beside the target
// is open), commit_dump() writes them and gives the file its name. What is
// prepared and not committed is removed when the DumpWrite goes (or by an
// ending signal meanwhile, see platform/leftover.h).
class DumpWrite {
 public:
  DumpWrite() = default;
  ~DumpWrite();
  DumpWrite(const DumpWrite&) = delete;
  DumpWrite& operator=(const DumpWrite&) = delete;

 private:
  friend SaveResult prepare_dump(const char* path, DumpWrite& write);
  friend SaveResult commit_dump(DumpWrite& write, const std::uint8_t* image, int& handle);
  enum class Kind { None, Unnamed, Named };
  Kind kind_ = Kind::None;
  int fd_ = -1;
  std::string name_;       // the target
  std::string temporary_;  // the hidden named file, for Kind::Named
};

// The first step: refused when a directory entry of that name exists, or
// when the temporary file cannot be made in its directory.
SaveResult prepare_dump(const char* path, DumpWrite& write);

// The second step, once: the 14179 bytes of image written, synced, read
// back, and only then given the name, which fails if the name exists
// meanwhile; the directory is synced after. handle is the descriptor it
// was written through.
SaveResult commit_dump(DumpWrite& write, const std::uint8_t* image, int& handle);

// Both steps: the image as a new file at path, never over an existing one.
SaveResult write_dump(const char* path, const std::uint8_t* image, int& handle);

// Loads the dump file at path into the banks: checked whole first, it then
// replaces buff2, parm and parm2 and sets loadflag. A failed load changes
// nothing but buff and bytes.
LoadResult load_bank(const char* path);

// Saves parm2 as a new dump file at path: packed into buff2 behind the
// loaded header, written with write_dump; a successful save clears saveflag.
SaveResult save_bank(const char* path);
