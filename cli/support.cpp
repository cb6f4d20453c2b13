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

Result<int> program_operand(const char* command, const char* text) {
  if (const std::optional<int> number = parse_number(text, 0, kPrograms - 1)) return *number;
  return usage_fault(std::string(command) + ": program '" + shown_name(text) + "': not a number from 0 to " +
                     std::to_string(kPrograms - 1));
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
