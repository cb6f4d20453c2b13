// New files written safely: never a truncated file under the name asked
// for, never over an existing file, and nothing else left behind. The
// bytes go to an unnamed file in the target's directory (O_TMPFILE), are
// synced and read back, and only then get the name with linkat(), which
// fails if the name exists; the directory is synced after. Where the file
// system has no unnamed files, a hidden named file takes its place; where it
// has no hard links either, the name itself is created exclusively. Paths
// are names in the file system's own encoding. The seams of its tests are
// in savehooks.h.
#pragma once

#include <cstdint>
#include <span>
#include <string>

enum class SaveOutcome {
  Written,
  Exists,       // a directory entry of that name exists (or appeared meanwhile)
  CannotOpen,   // the file cannot be created
  CannotWrite,  // the write, the sync or the read-back failed; nothing is left behind
};

// An outcome with the system's error number it met (0: none).
struct SaveResult {
  SaveOutcome outcome = SaveOutcome::Written;
  int error = 0;
};

// Any directory entry of that name counts, a dangling link included.
bool name_exists(const char* path);

// A new file in two steps: prepare_new_file() makes sure that it can be
// written before its bytes are there (the temporary file beside the target
// is open), commit_new_file() writes them and gives the file its name. What
// is prepared and not committed is removed when the NewFile goes (or by an
// ending signal meanwhile, see platform/leftover.h).
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // The descriptor the bytes were written through (closed by then), for a
  // caller that keeps it; -1 before commit_new_file() opened one.
  int descriptor() const { return written_through_; }

 private:
  friend SaveResult prepare_new_file(const char* path, NewFile& file);
  friend SaveResult commit_new_file(NewFile& file, std::span<const std::uint8_t> bytes);
  enum class Kind { None, Unnamed, Named };
  Kind kind_ = Kind::None;
  int fd_ = -1;
  int written_through_ = -1;
  std::string name_;       // the target
  std::string temporary_;  // the hidden named file, for Kind::Named
};

// The first step: refused when a directory entry of that name exists, or
// when the temporary file cannot be made in its directory.
SaveResult prepare_new_file(const char* path, NewFile& file);

// The second step, once: the bytes written, synced, read back, and only
// then given the name, which fails if the name exists meanwhile; the
// directory is synced after.
SaveResult commit_new_file(NewFile& file, std::span<const std::uint8_t> bytes);

// Both steps: bytes as a new file at path, never over an existing one.
SaveResult write_new_file(const char* path, std::span<const std::uint8_t> bytes);
