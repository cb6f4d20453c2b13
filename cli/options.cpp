#include "cli/options.h"

#include "cli/support.h"

namespace cli {

namespace {

// The long options of which text ("--name" or "--name=value") is a start;
// exact is the one it names whole, if any.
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

std::string dashed(const Given& given) {
  return "--" + std::string(given.option);
}

// "--model '100'": the option and its value as given, fit to show.
std::string as_given(const Given& given) {
  return dashed(given) + " '" + shown_name(given.text) + "'";
}

}  // namespace

Result<int> number_value(const Given& given, Range range) {
  if (const std::optional<int> value = parse_number(given.text, range.low, range.high)) return *value;
  return usage_fault(as_given(given) + ": not a number from " + std::to_string(range.low) + " to " +
                     std::to_string(range.high));
}

Status word_value(const Given& given, std::span<const char* const> words) {
  std::string list;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (std::string_view(given.text) == words[i]) return {};
    list += std::string(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + "'" + words[i] + "'";
  }
  return usage_fault(as_given(given) + ": not " + list);
}

Result<GeneSet> genes_value(const Given& given) {
  const Result<GeneSet> genes = parse_genes(given.text);
  if (genes) return genes;
  return usage_fault(as_given(given) + ": " + genes.error() + " (the genes: " + gene_names() + ")");
}

Status file_value(const Given& given) {
  if (*given.text != '\0') return {};
  return usage_fault(std::string(given.command) + ": the " + dashed(given) + " name is empty");
}

std::string summary_text(const char* text) {
  return shell_word(shown_name(text));
}

Fault option_fault(int result, char* argv[], const option* options) {
  // getopt_long has stepped over the offending argument.
  const std::string text = shown_name(argv[optind - 1]);
  if (!text.starts_with("--")) {
    const std::string name = shown_name(std::string("-") + static_cast<char>(optopt));
    return usage_fault(result == ':' ? "option '" + name + "' needs a value"
                                     : "unknown option '" + name + "'");
  }
  if (result == ':') return usage_fault("option '" + text.substr(0, text.find('=')) + "' needs a value");
  const char* exact = nullptr;
  const int count = matches(text, options, exact);
  if (count > 1 && exact == nullptr)
    return usage_fault("option '" + text.substr(0, text.find('=')) + "' is ambiguous");
  if (exact != nullptr || count == 1)
    return usage_fault("option '" + text.substr(0, text.find('=')) + "' takes no value");
  return usage_fault("unknown option '" + text + "'");
}

Status check_operands(int argc, char* argv[], const Operands& operands) {
  const int given = argc - optind;
  if (given > operands.most)
    return usage_fault(std::string(argv[0]) + ": extra operand '" + shown_name(argv[optind + operands.most]) +
                       "'");
  if (given < operands.least) return usage_fault(std::string(argv[0]) + " needs " + operands.what);
  return {};
}

bool names_option(std::string_view word, std::string_view name, const option* options) {
  if (!word.starts_with("--")) return false;
  const char* exact = nullptr;
  const int count = matches(word, options, exact);
  if (exact != nullptr) return name == exact;
  const std::string_view start = word.substr(2, word.find('=') - 2);
  return count == 1 && name.starts_with(start);
}

Result<Asked> read_command_line(int argc, char* argv[], const Operands& operands) {
  struct None {};
  static constexpr OptionTable<None, 0> kNone;
  None none;
  return read_command_line(argc, argv, kNone, operands, none);
}

std::optional<int> ended_early(const Result<Asked>& asked) {
  if (!asked) return report(asked.fault());
  if (*asked == Asked::Help) return kDone;
  return std::nullopt;
}

}  // namespace cli
