// What the commands share: words as a shell reads them back, program names
// fit to show, and a dump file read and checked with its error line (the
// readers of numbers and the names fit to show are the core's, words.h).
#pragma once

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

// Dump files read and checked by name, each once: a name given again (and
// "-" again) is the dump read the first time.
class DumpFiles {
 public:
  // The dump at path, read with read_checked the first time.
  Result<const Dump*> read(const char* path);

 private:
  std::vector<std::pair<std::string, std::unique_ptr<Dump>>> dumps_;
};

}  // namespace cli
