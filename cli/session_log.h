// The log of an evolving session: a new file whose first line is the
// command as given (a comment), then each command line the session
// records, each written at once and whole, so that running the log as a
// script repeats the session: a line that cannot be written whole (a full
// disk, past a file-size limit) is cut off again, and the log ends with
// the last whole line.
#pragma once

#include <sys/types.h>

#include <string>

#include "timbrale/fault.h"

namespace cli {

// The log's first line: "# timbrale evolve ..." with the command's words
// as a shell reads them back, without --log and its value and without
// --screen (so that it runs the log as a script), with --seed
// (first, so that it stands before any "--") when none was given.
std::string command_comment(int argc, char* argv[], int seed, bool seed_given);

// Whether the log can be at path, tried before the session starts; the
// fault when the name is taken, it is OUT too, or a word of the command
// line holds a line end, which would split the first line.
Status check_log(const char* path, const char* out, int argc, char* argv[]);

class SessionLog {
 public:
  SessionLog() = default;
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;
  ~SessionLog();

  // Makes the new file at path with its first line; the fault when it
  // cannot be made or written.
  Status open(const char* path, const std::string& first_line);
  // One line appended whole; the fault when it cannot be written just now
  // (a full disk, past a file-size limit), after which the log is lost and
  // takes no more, ending with the line before. Without a log, nothing.
  Status record(const std::string& line);
  // Whether a line could not be written.
  bool lost() const { return lost_; }

 private:
  Status append(const std::string& line);

  int fd_ = -1;
  const char* path_ = nullptr;
  off_t whole_ = 0;  // the bytes of the whole lines written
  bool lost_ = false;
};

}  // namespace cli
