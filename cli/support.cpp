/*
 * Turns words and program names into text fit to show, and reads dumps from a path or from
 * standard input. DumpFiles keeps each dump it has read, with its name and its device and inode,
 * and looks there before it reads again. Both of its public readers go through find_or_read and
 * differ only in what they return for a file already kept.
 */
#include "cli/support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>

#include "cli/cli.h"
#include "cli/streams.h"
#include "timbrale/dumpfile.h"
#include "timbrale/program_text.h"

namespace cli {

std::string shell_word(const std::string& word) {
  // An empty word counts as not plain and comes out as '', since a shell would otherwise see no
  // word at all.
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./:=,+-@%") == std::string::npos;
  if (plain) return word;
  std::string text = "'";
  // A quote can't stand inside single quotes, so each one closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

std::string shown_program_name(const std::int8_t* program) {
  return program_name_text(ProgramView(program, kProgramBytes));
}

Status read_checked(const char* path, Dump& dump) {
  if (is_standard_stream(path)) return read_standard_input(dump);
  std::int32_t count = 0;
  const LoadResult outcome = read_dump(path, dump.image, count, dump.bank);
  if (outcome.outcome == LoadOutcome::Loaded) return {};
  return file_fault(path, outcome_line(outcome));
}

std::optional<DumpFiles::File> DumpFiles::file_of(int fd) {
  struct stat entry;
  if (fstat(fd, &entry) != 0) return std::nullopt;
  return File{entry.st_dev, entry.st_ino};
}

const Dump* DumpFiles::found(const std::optional<File>& file) const {
  // An unidentified file matches nothing. Without this test it would equal an entry that also has
  // no file, as two empty optionals compare equal.
  if (!file) return nullptr;
  for (const Entry& entry : dumps_)
    if (entry.file == file) return entry.dump.get();
  return nullptr;
}

Result<std::pair<const Dump*, bool>> DumpFiles::find_or_read(const char* path) {
  auto dump = std::make_unique<Dump>();
  std::optional<File> file;
  // The name is compared first because standard input, once read to its end, can't be read again,
  // and its entry may have no file to be found by.
  if (is_standard_stream(path)) {
    for (const Entry& entry : dumps_)
      if (entry.name == path) return std::pair<const Dump*, bool>{entry.dump.get(), false};
    file = file_of(STDIN_FILENO);
    if (const Dump* before = found(file)) return std::pair<const Dump*, bool>{before, false};
    if (const Status read = read_standard_input(*dump); !read) return read.fault();
  } else {
    // A file read before is known by its name's file without opening it
    // again (which a FIFO would wait at); a new one by the descriptor it is
    // read through, so that what is kept is what was read.
    if (struct stat entry; stat(path, &entry) == 0)
      if (const Dump* before = found(File{entry.st_dev, entry.st_ino}))
        return std::pair<const Dump*, bool>{before, false};
    LoadResult opened;
    const int fd = open_dump(path, opened);
    if (fd < 0) return file_fault(path, outcome_line(opened));
    file = file_of(fd);
    std::int32_t count = 0;
    const LoadResult outcome = read_open_dump(fd, dump->image, count, dump->bank);
    if (outcome.outcome != LoadOutcome::Loaded) return file_fault(path, outcome_line(outcome));
  }
  // Reached only after a good read, so a file that failed is not kept and is tried again when
  // named again. The Dump is held by pointer, so pointers handed out earlier stay valid when the
  // vector grows.
  dumps_.push_back({path, file, std::move(dump)});
  return std::pair<const Dump*, bool>{dumps_.back().dump.get(), true};
}

Result<const Dump*> DumpFiles::read(const char* path) {
  const Result<std::pair<const Dump*, bool>> dump = find_or_read(path);
  if (!dump) return dump.fault();
  return dump->first;
}

Result<const Dump*> DumpFiles::read_first(const char* path) {
  const Result<std::pair<const Dump*, bool>> dump = find_or_read(path);
  if (!dump) return dump.fault();
  // A null pointer here is a success that means "already read", so callers must test the Result
  // first and then the pointer.
  return dump->second ? dump->first : nullptr;
}

}  // namespace cli
