// Dump files on disk: reading and checking one, writing one safely, and the
// load and save of the program-wide banks built on them. The one
// implementation of these rules, used by the load and save screens and by
// the commands alike. Nothing here touches the console; paths are names in
// the file system's own encoding.
#pragma once

#include <cstdint>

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

// The load and save screens' outcome texts.
const char* outcome_text(LoadOutcome outcome);
const char* outcome_text(SaveOutcome outcome);

// Any directory entry of that name counts, a dangling link included.
bool name_exists(const char* path);

// Checks count bytes of data as a dump file: the length, the 8-bit data and
// the end byte, in that order. On success bank holds the unpacked programs;
// on failure bank may hold some of them and must not be used.
LoadOutcome check_dump(const std::uint8_t* data, std::int32_t count, Bank& bank);

// Reads the file at path into buffer (at most kBufferBytes, without waiting
// on anything that is not a regular file) and checks it. count is the
// number of bytes read, or -1 when the read failed; handle is the
// descriptor the file was read through.
LoadOutcome read_dump(const char* path, std::uint8_t (&buffer)[kBufferBytes], std::int32_t& count,
                      int& handle, Bank& bank);

// Writes the 14179 bytes of image as a new file at path, never over an
// existing one: the image is written beside it (in an unnamed file where the
// file system offers one), synced, read back, and only then given the name;
// the directory is synced after. A signal that ends the program meanwhile
// leaves no temporary file (see platform/leftover.h). handle is the
// descriptor it was written through.
SaveOutcome write_dump(const char* path, const std::uint8_t* image, int& handle);

// Loads the dump file at path into the banks: checked whole first, it then
// replaces buff2, parm and parm2 and sets loadflag. A failed load changes
// nothing but buff and bytes.
LoadOutcome load_bank(const char* path);

// Saves parm2 as a new dump file at path: packed into buff2 behind the
// loaded header, written with write_dump; a successful save clears saveflag.
SaveOutcome save_bank(const char* path);
