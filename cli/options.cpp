/*
 * Checks the text of options and operands, giving back values or usage faults that quote what was
 * typed, and says the help and summary texts. The table rows call the value functions while a
 * command line is read, and a fault travels up to ended_early, which turns it into the command's
 * status. option_fault and names_option share one count of matching names, so both judge shortened
 * options alike. option_fault and check_operand_count read getopt's global optind, so they must
 * run before another parse moves it.
 */
#include "cli/options.h"

#include "cli/support.h"

namespace cli {

namespace {

// The long options of which text ("--name" or "--name=value") is a start;
// exact is the one it names whole, if any.
int matches(std::string_view text, const option* options, const char*& exact) {
  // Two characters are dropped unchecked, so callers first make sure of the leading "--"; exact is
  // written only on a hit, so it must come in null.
  text.remove_prefix(2);
  text = text.substr(0, text.find('='));
  int count = 0;
  for (const option* o = options; o->name != nullptr; ++o) {
    // A whole name is also a start of itself: with "model" and "models", "--model" counts 2 and
    // sets exact, while "--mod" counts 2 and leaves it null.
    if (std::string_view(o->name).starts_with(text)) ++count;
    if (text == o->name) exact = o->name;
  }
  return count;
}

// " (did you mean '--model'?)" for "--modl" or "--modl=3", of the options'
// long names; empty when none is near.
std::string nearest_option(std::string_view text, const option* options) {
  text.remove_prefix(2);
  text = text.substr(0, text.find('='));
  std::vector<std::string_view> names;
  for (const option* o = options; o->name != nullptr; ++o) names.push_back(o->name);
  const std::string hint = did_you_mean(text, names, "--");
  return hint.empty() ? "" : " (" + hint + ")";
}

std::string dashed(const Given& given) {
  return "--" + std::string(given.option);
}

// The usage fault of an empty name: "receive: the FILE name is empty".
Status not_empty(const char* command, const std::string& what, const char* text) {
  if (*text != '\0') return {};
  return usage_fault(std::string(command) + ": the " + what + " name is empty");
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

Fault word_refused(const Given& given, std::span<const char* const> words) {
  std::string list;
  // Three words are joined by ", " and then " or "; two words by " or " alone.
  for (std::size_t i = 0; i < words.size(); ++i)
    list += std::string(i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + "'" + words[i] + "'";
  return usage_fault(as_given(given) + ": not " + list);
}

Result<GeneSet> genes_value(const Given& given) {
  const Result<GeneSet> genes = parse_genes(given.text);
  if (genes) return genes;
  return usage_fault(as_given(given) + ": " + genes.error() + " (the genes: " + gene_names() + ")");
}

Status file_value(const Given& given) {
  return not_empty(given.command, dashed(given), given.text);
}

Result<int> program_value(const char* command, const char* text) {
  if (const std::optional<int> number = parse_number(text, 0, kPrograms - 1)) return *number;
  return usage_fault(std::string(command) + ": program '" + shown_name(text) + "': not a number from 0 to " +
                     std::to_string(kPrograms - 1));
}

// The result is the caller's own pointer, not a copy, so text must outlive whatever stores it.
Result<const char*> file_name_value(const char* command, const char* operand, const char* text) {
  if (const Status named = not_empty(command, operand, text); !named) return named.fault();
  return text;
}

std::string summary_text(const char* text) {
  return shell_word(shown_name(text));
}

// numbers must hold a list, which summary_of ensures by asking given first; an empty list gives
// "", and the option is then shown by its name alone.
std::string summary_text(const std::optional<std::vector<int>>& numbers) {
  std::string text;
  for (const int number : *numbers) text += (text.empty() ? "" : ",") + std::to_string(number);
  return text;
}

std::string said_help(std::string_view text, const HelpValues& values) {
  std::string said;
  // The loop has no step of its own: a placeholder moves at past its name, any other character
  // moves it by one. Values put in are not scanned again.
  for (std::size_t at = 0; at < text.size();) {
    const std::string_view rest = text.substr(at);
    const auto placeholder = [&](std::string_view name, const std::string& value) {
      if (!rest.starts_with(name)) return false;
      said += value;
      at += name.size();
      return true;
    };
    // The || stops at the first placeholder said, which matters because rest still views the old
    // position.
    if (values.range && (placeholder("{range}", std::to_string(values.range->low) + " to " +
                                                    std::to_string(values.range->high)) ||
                         placeholder("{low}", std::to_string(values.range->low)) ||
                         placeholder("{high}", std::to_string(values.range->high))))
      continue;
    if (values.fallback && placeholder("{default}", std::to_string(*values.fallback))) continue;
    if (values.most && placeholder("{most}", std::to_string(*values.most))) continue;
    said += text[at++];
  }
  return said;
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
  // For a long option '?' has three causes, told apart by counting again. Several starts and no
  // whole name is ambiguous; a name that is recognised can only have failed for a value given to a
  // flag, as in "--help=x"; no match is unknown.
  const char* exact = nullptr;
  const int count = matches(text, options, exact);
  if (count > 1 && exact == nullptr)
    return usage_fault("option '" + text.substr(0, text.find('=')) + "' is ambiguous");
  if (exact != nullptr || count == 1)
    return usage_fault("option '" + text.substr(0, text.find('=')) + "' takes no value");
  return usage_fault("unknown option '" + text + "'" + nearest_option(text, options));
}

Status check_operand_count(int argc, char* argv[], int fixed, bool many, const char* what) {
  const int given = argc - optind;
  const int most = many ? INT_MAX : fixed;
  // Only without many can this hold, so most is then fixed: with 4 taken and 5 given, argv[optind
  // + 4] is the first one too many.
  if (given > most)
    return usage_fault(std::string(argv[0]) + ": extra operand '" + shown_name(argv[optind + most]) + "'");
  if (given < fixed + (many ? 1 : 0)) return usage_fault(std::string(argv[0]) + " needs " + what);
  return {};
}

bool names_option(std::string_view word, std::string_view name, const option* options) {
  if (!word.starts_with("--")) return false;
  const char* exact = nullptr;
  const int count = matches(word, options, exact);
  if (exact != nullptr) return name == exact;
  // The '=' is found in the whole word, hence the 2 taken off: "--lo=x" has it at 4, leaving "lo".
  // Without one, the huge length runs to the end.
  const std::string_view start = word.substr(2, word.find('=') - 2);
  // name must be one of options' names, as only then is the single match known to be it.
  return count == 1 && name.starts_with(start);
}

std::optional<int> ended_early(const Result<Asked>& asked) {
  if (!asked) return report(asked.fault());
  if (*asked == Asked::Help) return kDone;
  return std::nullopt;
}

}  // namespace cli
