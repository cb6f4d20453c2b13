// The dispatcher: the command named by the first argument, --help and
// --version; and the program's error lines.
#include "cli/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/commands.h"
#include "cli/support.h"
#include "platform/leftover.h"

#ifndef TIMBRALE_VERSION
#define TIMBRALE_VERSION "unknown"
#endif

namespace cli {

namespace {

constexpr const char* kExample =
    "timbrale generate --model 3 --start 10 --end 19 --seed 4242 bank.syx new.syx";

// The lines of a command's summary after the first: its options.
std::string_view options_of(const Command& command) {
  const std::string_view summary = command.summary;
  const std::size_t end = summary.find('\n');
  return end == std::string_view::npos ? std::string_view() : summary.substr(end + 1);
}

std::string_view first_line(const char* text) {
  const std::string_view all = text;
  return all.substr(0, all.find('\n'));
}

void print_indented(std::string_view lines, const char* indent) {
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    std::printf("%s%.*s\n", indent, static_cast<int>(lines.substr(0, end).size()), lines.data());
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
  }
}

int help() {
  std::printf("Usage: timbrale\n");
  for (const Command& command : commands()) std::printf("       timbrale %s\n", command.usage);
  std::printf("       timbrale --help | --version\n\n");
  std::printf("Without arguments, timbrale is the full-screen program. The commands:\n");
  for (const Command& command : commands()) {
    const std::string_view summary = first_line(command.summary);
    std::printf("  %-10s %.*s\n", command.name, static_cast<int>(summary.size()), summary.data());
  }
  std::printf("A file given as - is standard input, or standard output as OUT\n(a file named - is ./-).\n");
  for (const Command& command : commands()) {
    const std::string_view options = options_of(command);
    if (options.empty()) continue;
    std::printf("\nOptions of %s:\n", command.name);
    print_indented(options, "  ");
  }
  std::printf("\nOptions:\n");
  std::printf("  -h, --help   print this help and end; after a command, that command's usage\n");
  std::printf("  --version    print the version and end\n\n");
  std::printf("Example:\n  %s\n", kExample);
  return kDone;
}

int version() {
  std::printf("timbrale %s\n", TIMBRALE_VERSION);
  return kDone;
}

int dispatch(int argc, char* argv[]) {
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return help();
  if (first == "--version") return version();
  if (first.starts_with("-")) return usage_error("unknown option '" + shown_name(argv[1]) + "'");
  const Command* command = find_command(first);
  if (command == nullptr) return usage_error("unknown command '" + shown_name(argv[1]) + "'");
  return command->run(argc - 1, argv + 1);
}

}  // namespace

void fail(const std::string& file, const std::string& what) {
  if (file.empty()) {
    std::fprintf(stderr, "timbrale: %s\n", what.c_str());
  } else {
    std::fprintf(stderr, "timbrale: %s: %s\n", shown_name(file).c_str(), what.c_str());
  }
}

int usage_error(const std::string& what) {
  fail("", what);
  std::fprintf(stderr, "Try 'timbrale --help'.\n");
  return kTrouble;
}

int command_help(const char* name) {
  const Command* command = find_command(name);
  if (command == nullptr) return usage_error(std::string("unknown command '") + name + "'");
  std::printf("Usage: timbrale %s\n", command->usage);
  const std::string_view summary = first_line(command->summary);
  std::printf("%.*s\n", static_cast<int>(summary.size()), summary.data());
  const std::string_view options = options_of(*command);
  if (!options.empty()) {
    std::printf("\nOptions:\n");
    print_indented(options, "  ");
  }
  return kDone;
}

int run(int argc, char* argv[]) {
  if (argc < 2) return usage_error("no command given");
  // A command stopped by a signal while it saves leaves no temporary file.
  platform::remove_leftover_on_signals();
  int status = dispatch(argc, argv);
  // Results that did not reach standard output are a failure too (a full
  // disk, a closed pipe).
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    fail("", std::string("cannot write the output: ") + std::strerror(errno));
    status = kTrouble;
  }
  return status;
}

}  // namespace cli
