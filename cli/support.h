// What the commands share: words as a shell reads them back, program names
// fit to show, and a dump file read and checked with its error line (the
// readers of numbers and the names fit to show are the core's, words.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "timbrale/bank.h"
#include "timbrale/fault.h"
#include "timbrale/words.h"  // parse_number and shown_name, shared with the evolving session

namespace cli {

// A word as a shell reads it back: as it is when that is safe, else quoted.
std::string shell_word(const std::string& word);

// A program's name (bytes 0 to 9) as shown: in the locale, control bytes as
// blanks, trailing blanks dropped.
std::string shown_program_name(const std::int8_t* program);

// A dump file as read: its bytes and its programs.
struct Dump {
  std::uint8_t image[kBufferBytes];
  Bank bank;
};

// Reads and checks the dump file at path as the load screen does; "-" is
// standard input (see streams.h). The input fault "PATH: " and the load
// screen's text.
Status read_checked(const char* path, Dump& dump);

// Dump files read and checked, each file once: a file named again, by
// any name (another spelling, a link to it), is the dump read the first
// time; so is "-" again, and a file that standard input reads. Files are
// told apart by their device and inode.
class DumpFiles {
 public:
  // The dump at path, read with read_checked the first time its file is
  // named.
  Result<const Dump*> read(const char* path);
  // The same, but nullptr when the file was read before: for commands that
  // take each file once.
  Result<const Dump*> read_first(const char* path);

 private:
  struct File {
    dev_t device;
    ino_t inode;
    bool operator==(const File&) const = default;
  };
  struct Entry {
    std::string name;
    std::optional<File> file;
    std::unique_ptr<Dump> dump;
  };
  // The dump and whether it was read now.
  Result<std::pair<const Dump*, bool>> find_or_read(const char* path);
  const Dump* found(const std::optional<File>& file) const;
  static std::optional<File> file_of(int fd);

  std::vector<Entry> dumps_;
};

}  // namespace cli
