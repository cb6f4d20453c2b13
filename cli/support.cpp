#include "cli/support.h"

#include <cstring>
#include <string_view>

#include "cli/cli.h"
#include "cli/streams.h"
#include "timbrale/dumpfile.h"
#include "timbrale/program_text.h"

namespace cli {

std::string shell_word(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./:=,+-@%") == std::string::npos;
  if (plain) return word;
  std::string text = "'";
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

Result<const Dump*> DumpFiles::read(const char* path) {
  for (const auto& [name, dump] : dumps_)
    if (name == path) return dump.get();
  auto dump = std::make_unique<Dump>();
  if (const Status read = read_checked(path, *dump); !read) return read.fault();
  dumps_.emplace_back(path, std::move(dump));
  return dumps_.back().second.get();
}

}  // namespace cli
