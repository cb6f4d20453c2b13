#include "cli/support.h"

#include <charconv>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string_view>

#include "cli/cli.h"
#include "cli/streams.h"
#include "timbrale/dumpfile.h"
#include "timbrale/program_text.h"

namespace cli {

std::optional<int> parse_number(const char* text, int low, int high) {
  const std::string_view digits(text);
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<int> option_number(const char* option, const char* text, int low, int high) {
  const std::optional<int> value = parse_number(text, low, high);
  if (!value)
    usage_error(std::string(option) + " '" + shown_name(text) + "': not a number from " +
                std::to_string(low) + " to " + std::to_string(high));
  return value;
}

std::string shell_word(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./:=,+-@%") == std::string::npos;
  if (plain) return word;
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

namespace {

// The long options of which text ("--name" or "--name=value") is an abbreviation.
int matches(std::string_view text, const option* options, const char*& exact) {
  text.remove_prefix(2);
  text = text.substr(0, text.find('='));
  int count = 0;
  for (const option* o = options; o->name != nullptr; ++o) {
    if (std::string_view(o->name).starts_with(text)) ++count;
    if (text == o->name) exact = o->name;
  }
  return count;
}

}  // namespace

int option_error(int result, char* argv[], const option* options) {
  // getopt_long has stepped over the offending argument.
  const std::string text = shown_name(argv[optind - 1]);
  if (!text.starts_with("--")) {
    const std::string name = shown_name(std::string("-") + static_cast<char>(optopt));
    return usage_error(result == ':' ? "option '" + name + "' needs a value"
                                     : "unknown option '" + name + "'");
  }
  if (result == ':') return usage_error("option '" + text.substr(0, text.find('=')) + "' needs a value");
  const char* exact = nullptr;
  const int count = matches(text, options, exact);
  if (count > 1 && exact == nullptr)
    return usage_error("option '" + text.substr(0, text.find('=')) + "' is ambiguous");
  if (exact != nullptr || count == 1)
    return usage_error("option '" + text.substr(0, text.find('=')) + "' takes no value");
  return usage_error("unknown option '" + text + "'");
}

std::string shown_name(const std::string& name) {
  std::string shown;
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < name.size()) {
    wchar_t wide = 0;
    const std::size_t n = std::mbrtowc(&wide, name.data() + i, name.size() - i, &state);
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
      shown.push_back('?');  // not text in the locale
      state = std::mbstate_t{};
      ++i;
    } else {
      if (std::iswcntrl(static_cast<wint_t>(wide))) {
        shown.push_back('?');
      } else {
        shown.append(name, i, n);
      }
      i += n;
    }
  }
  return shown;
}

std::string shown_program_name(const std::int8_t* program) {
  return program_name_text(ProgramView(program, kProgramBytes));
}

bool read_checked(const char* path, Dump& dump) {
  if (is_standard_stream(path)) return read_standard_input(dump);
  std::int32_t count = 0;
  const LoadResult outcome = read_dump(path, dump.image, count, dump.bank);
  if (outcome.outcome == LoadOutcome::Loaded) return true;
  fail(path, outcome_line(outcome));
  return false;
}

std::optional<int> operands_error(int argc, char* argv[], int count, const char* operands) {
  const int given = argc - optind;
  if (given == count) return std::nullopt;
  if (given > count)
    return usage_error(std::string(argv[0]) + ": extra operand '" + shown_name(argv[optind + count]) + "'");
  return usage_error(std::string(argv[0]) + " needs " + operands);
}

std::optional<int> help_only_options(int argc, char* argv[]) {
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'}, {nullptr, 0, nullptr, 0}};
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":h", kOptions, nullptr)) != -1;) {
    if (c == 'h') return command_help(argv[0]);
    return option_error(c, argv, kOptions);
  }
  return std::nullopt;
}

std::optional<int> plain_command_line(int argc, char* argv[], int count, const char* operands) {
  if (const std::optional<int> status = help_only_options(argc, argv)) return status;
  return operands_error(argc, argv, count, operands);
}

}  // namespace cli
