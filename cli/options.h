// A command's options, declared once as rows. A row holds the option's long
// name (and its letter, if it has one), its kind (a flag, a number in a
// range, a word from a list, a list of genes, a file), the line --help
// shows, where its value goes in the command's settings, whether it must be
// given, which option it excludes, which option it is given only with, and
// whether the summary line of a run repeats it. From the rows come
// getopt_long's table, the usage errors for values that are refused, the
// options in --help and the options that a summary line repeats;
// read_command_line reads a command line with them.
//
//   struct Settings { std::optional<int> model; const char* log = nullptr; };
//   using Row = Option<Settings>;
//   constexpr OptionTable kOptions({
//       Row::number<&Settings::model>("model", "M", kProgramNumbers, "the model, 0 to 99").required(),
//       Row::file<&Settings::log>("log", "FILE", "the lines into FILE"),
//   });
//
// A table is checked as it is compiled: a value that goes into a member of
// another type, a row without its help, two rows of one name or letter, a
// range that is empty, an option excluded or needed that no row names stop
// the build.
#pragma once

#include <getopt.h>

#include <array>
#include <climits>
#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "cli/help_text.h"
#include "timbrale/genes.h"

namespace cli {

struct Range {
  int low;
  int high;
};

// Where the summary line of a run repeats an option that was given (or set
// by the command before the summary, as a default or a seed drawn).
enum class Summary {
  No,
  Run,       // first, among the options that make the run: the programs, the seed
  Steering,  // after those, among the options that steer it
};

// The value of a gene-list option: the list as given, and its genes.
struct GeneList {
  const char* given = nullptr;
  GeneSet genes;
};

// A value as given, and the usage fault that says why it is refused.
struct Given {
  const char* command;  // "generate"
  const char* option;   // "model", without its dashes
  const char* text;     // the value as given
};
Result<int> number_value(const Given& given, Range range);
Status word_value(const Given& given, std::span<const char* const> words);
Result<GeneSet> genes_value(const Given& given);
Status file_value(const Given& given);  // never empty

// Whether a value is there, and how the summary line repeats it (as a shell
// reads it back), by the type the value goes into.
inline bool is_set(bool flag) {
  return flag;
}
inline bool is_set(const std::optional<int>& number) {
  return number.has_value();
}
inline bool is_set(const char* text) {
  return text != nullptr;
}
inline bool is_set(const GeneList& genes) {
  return genes.given != nullptr;
}
inline std::string summary_text(bool) {
  return "";
}
inline std::string summary_text(const std::optional<int>& number) {
  return std::to_string(*number);
}
std::string summary_text(const char* text);
inline std::string summary_text(const GeneList& genes) {
  return summary_text(genes.given);
}

// The type of member `into` of settings S (which may be a base's member).
template <class S, auto into>
using MemberType = std::remove_cvref_t<decltype(std::declval<S&>().*into)>;

// One row: an option of a command whose settings are an S. The kinds (a
// flag, a number, a text that is one of its words, a list of genes, a file)
// are made by the functions of their names, with the member the value goes
// into as the template argument: a member of another type does not compile.
template <class S>
struct Option {
  const char* name = nullptr;   // "model": --model
  const char* value = nullptr;  // what --help calls the value ("M"); null for a flag
  const char* help = nullptr;
  Range range{};                         // a number's
  std::span<const char* const> words{};  // the words a text may be
  char letter = 0;                       // -x as well; 0: none
  Summary summary = Summary::No;
  bool needed = false;
  const char* why_needed = nullptr;  // said when it is missing: what it is for
  const char* excluded = nullptr;    // the option that cannot be given with this one
  const char* partner = nullptr;     // the option without which this one cannot be given
  // The value checked and stored, or the fault that refuses it; whether
  // the settings have one; it as the summary repeats it.
  Status (*store)(const Option& row, S& settings, const Given& given) = nullptr;
  bool (*is_given)(const S& settings) = nullptr;
  std::string (*value_text)(const S& settings) = nullptr;
  bool has_kind = false;  // made by one of the functions below, which set the three

  template <auto into>
  static constexpr Option flag(const char* name, const char* help) {
    static_assert(std::same_as<MemberType<S, into>, bool>, "a flag goes into a bool");
    return with_member<into>({name, nullptr, help}, [](const Option&, S& settings, const Given&) -> Status {
      settings.*into = true;
      return {};
    });
  }

  template <auto into>
  static constexpr Option number(const char* name, const char* value, Range range, const char* help) {
    static_assert(std::same_as<MemberType<S, into>, std::optional<int>>,
                  "a number goes into a std::optional<int>");
    if (range.low > range.high) throw "a number's range is empty";
    return with_member<into>({name, value, help, range},
                             [](const Option& row, S& settings, const Given& given) -> Status {
                               const Result<int> number = number_value(given, row.range);
                               if (!number) return number.fault();
                               settings.*into = *number;
                               return {};
                             });
  }

  template <auto into>
  static constexpr Option text(const char* name, const char* value, std::span<const char* const> words,
                               const char* help) {
    static_assert(std::same_as<MemberType<S, into>, const char*>, "a text goes into a const char*");
    if (words.empty()) throw "a text option without its words";
    Option row{name, value, help};
    row.words = words;
    return with_member<into>(row, [](const Option& self, S& settings, const Given& given) -> Status {
      if (const Status word = word_value(given, self.words); !word) return word;
      settings.*into = given.text;
      return {};
    });
  }

  template <auto into>
  static constexpr Option genes(const char* name, const char* value, const char* help) {
    static_assert(std::same_as<MemberType<S, into>, GeneList>, "a gene list goes into a GeneList");
    return with_member<into>({name, value, help},
                             [](const Option&, S& settings, const Given& given) -> Status {
                               const Result<GeneSet> genes = genes_value(given);
                               if (!genes) return genes.fault();
                               settings.*into = GeneList{given.text, *genes};
                               return {};
                             });
  }

  // A text the command reads itself once its files are read (a set of
  // programs, for which it needs the bank): stored as given.
  template <auto into>
  static constexpr Option set(const char* name, const char* value, const char* help) {
    static_assert(std::same_as<MemberType<S, into>, const char*>, "a set goes into a const char*");
    return with_member<into>({name, value, help},
                             [](const Option&, S& settings, const Given& given) -> Status {
                               settings.*into = given.text;
                               return {};
                             });
  }

  // A file or a port: a name that is not empty.
  template <auto into>
  static constexpr Option file(const char* name, const char* value, const char* help) {
    static_assert(std::same_as<MemberType<S, into>, const char*>, "a file name goes into a const char*");
    return with_member<into>({name, value, help},
                             [](const Option&, S& settings, const Given& given) -> Status {
                               if (const Status file = file_value(given); !file) return file;
                               settings.*into = given.text;
                               return {};
                             });
  }

  constexpr Option repeated(Summary where) const {
    Option row = *this;
    row.summary = where;
    return row;
  }
  constexpr Option required() const {
    Option row = *this;
    row.needed = true;
    return row;
  }
  constexpr Option required(const char* why) const {
    Option row = required();
    row.why_needed = why;
    return row;
  }
  constexpr Option excluding(const char* other) const {
    Option row = *this;
    row.excluded = other;
    return row;
  }
  constexpr Option only_with(const char* other) const {
    Option row = *this;
    row.partner = other;
    return row;
  }
  constexpr Option short_name(char c) const {
    Option row = *this;
    row.letter = c;
    return row;
  }

  // The value into settings, or the fault that refuses it.
  Status take(S& settings, const char* command, const char* text) const {
    return store(*this, settings, Given{command, name, text});
  }
  bool given(const S& settings) const { return is_given(settings); }
  // "--model 3", "--offline", as the summary line repeats it.
  std::string shown(const S& settings) const {
    const std::string text = value_text(settings);
    return "--" + std::string(name) + (text.empty() ? "" : " " + text);
  }
  // "--model M", as the usage line shows it.
  std::string usage() const {
    return "--" + std::string(name) + (value != nullptr ? " " + std::string(value) : "");
  }
  // "--model M", "-p, --port P", as the list of options shows it.
  std::string spelled() const {
    return (letter != 0 ? std::string{'-', letter, ',', ' '} : std::string()) + usage();
  }
  // Whether this option and other cannot be given together.
  bool excludes(const Option& other) const {
    return (excluded != nullptr && std::string_view(excluded) == other.name) ||
           (other.excluded != nullptr && std::string_view(other.excluded) == name);
  }

 private:
  template <auto into>
  static constexpr Option with_member(Option row, Status (*store)(const Option&, S&, const Given&)) {
    row.store = store;
    row.has_kind = true;
    row.is_given = [](const S& settings) { return is_set(settings.*into); };
    row.value_text = [](const S& settings) { return summary_text(settings.*into); };
    return row;
  }
};

// A command's rows, checked as they are compiled.
template <class S, std::size_t N>
class OptionTable {
 public:
  template <std::size_t M>
  requires(M == N) consteval OptionTable(const Option<S> (&rows)[M]) {
    for (std::size_t i = 0; i < N; ++i) {
      check(rows, i);
      rows_[i] = rows[i];
    }
  }
  consteval OptionTable() requires(N == 0) = default;

  constexpr std::span<const Option<S>> rows() const { return rows_; }

  // The row of that name, or null.
  const Option<S>* find(std::string_view name) const {
    for (const Option<S>& row : rows_)
      if (name == row.name) return &row;
    return nullptr;
  }

  // getopt_long's table: each row's code is kFirstCode and its index, and
  // --help ('h') is added; ended with a row of nulls.
  std::vector<option> getopt_options() const {
    std::vector<option> options;
    for (std::size_t i = 0; i < N; ++i)
      options.push_back({rows_[i].name, rows_[i].value != nullptr ? required_argument : no_argument, nullptr,
                         kFirstCode + static_cast<int>(i)});
    options.push_back({"help", no_argument, nullptr, 'h'});
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
  }

  // The letters for getopt_long: a leading ':', "h" and each row's letter.
  std::string letters() const {
    std::string text = ":h";
    for (const Option<S>& row : rows_) {
      if (row.letter == 0) continue;
      text += row.letter;
      if (row.value != nullptr) text += ':';
    }
    return text;
  }

  // The row getopt_long returned c for, or null.
  const Option<S>* row_for(int c) const {
    if (c >= kFirstCode && c < kFirstCode + static_cast<int>(N))
      return &rows_[static_cast<std::size_t>(c - kFirstCode)];
    for (const Option<S>& row : rows_)
      if (row.letter != 0 && c == row.letter) return &row;
    return nullptr;
  }

  // The options on the usage line ("--model M [--start A] [--port P |
  // --offline]", each row that excludes the row before shown with it) and
  // as --help lists them.
  OptionsText text() const {
    OptionsText text;
    std::vector<HelpLine> lines;
    for (std::size_t i = 0; i < N; ++i) {
      const Option<S>& row = rows_[i];
      lines.push_back({row.spelled(), row.help});
      if (i > 0 && row.excludes(rows_[i - 1])) continue;  // shown with the row before
      std::string word = row.usage();
      for (std::size_t j = i; j + 1 < N && rows_[j].excludes(rows_[j + 1]); ++j)
        word += " | " + rows_[j + 1].usage();
      text.usage += (text.usage.empty() ? "" : " ") + (row.needed ? word : "[" + word + "]");
    }
    text.help = help_lines(lines);
    return text;
  }

  // The options the summary line repeats, blank-separated: the run's, then
  // the steering's, each in the rows' order.
  std::string summary_of(const S& settings) const {
    std::string text;
    for (const Summary where : {Summary::Run, Summary::Steering})
      for (const Option<S>& row : rows_)
        if (row.summary == where && row.given(settings))
          text += (text.empty() ? "" : " ") + row.shown(settings);
    return text;
  }

 private:
  static constexpr int kFirstCode = 256;  // above every letter

  static consteval void check(std::span<const Option<S>> rows, std::size_t i) {
    const Option<S>& row = rows[i];
    if (row.name == nullptr || row.help == nullptr || *row.name == '\0' || *row.help == '\0')
      throw "an option without its name or its help";
    if (!row.has_kind) throw "a row not made by flag, number, text, genes or file";
    if (std::string_view(row.name) == "help" || row.letter == 'h')
      throw "--help and -h are every command's own";
    if (row.letter == '?' || row.letter == ':') throw "a letter that getopt keeps for its errors";
    for (std::size_t j = 0; j < i; ++j) {
      if (std::string_view(row.name) == rows[j].name) throw "two rows of one name";
      if (row.letter != 0 && row.letter == rows[j].letter) throw "two rows of one letter";
    }
    if (row.excluded != nullptr && !names_another(rows, i, row.excluded))
      throw "an excluded option that no row names";
    if (row.partner != nullptr && !names_another(rows, i, row.partner))
      throw "an option needed that no row names";
  }

  // Whether a row other than the i-th has that name.
  static consteval bool names_another(std::span<const Option<S>> rows, std::size_t i, const char* name) {
    for (std::size_t j = 0; j < rows.size(); ++j)
      if (j != i && std::string_view(name) == rows[j].name) return true;
    return false;
  }

  std::array<Option<S>, N> rows_{};
};

template <class S, std::size_t M>
OptionTable(const Option<S> (&)[M]) -> OptionTable<S, M>;

// What a command takes after its options: from `least` to `most` operands,
// `what` naming them for the error when there are fewer ("two files, IN and OUT").
struct Operands {
  int least;
  int most;
  const char* what;
};
constexpr Operands exactly(int count, const char* what) {
  return {count, count, what};
}
constexpr int kAnyNumber = INT_MAX;

// The usage fault for what getopt_long returned as '?' or ':' (with a
// leading ':' in its letters and opterr 0): the option that is unknown,
// ambiguous or lacks its value.
Fault option_fault(int result, char* argv[], const option* options);

// After the options: the usage fault when argv[optind] on are not as many
// operands as the command takes.
Status check_operands(int argc, char* argv[], const Operands& operands);

// Whether word ("--lo", "--log=x") names the option `name` of options as
// getopt_long reads it: the whole name, or a start of it that no other
// option's name has.
bool names_option(std::string_view word, std::string_view name, const option* options);

// The usage faults once the options are read: an option required and not
// given ("generate needs --model", or "generate needs --start A: " and what
// it is for; nor one that excludes it, which may stand instead: "evolve
// needs --model or --models"), two given that exclude each other, one given
// without the option it is given only with ("--third needs --merge").
template <class S, std::size_t N>
Status check_rules(const char* command, const OptionTable<S, N>& table, const S& settings) {
  for (const Option<S>& row : table.rows()) {
    if (!row.needed || row.given(settings)) continue;
    // A row that excludes a required one may stand instead of it.
    std::string instead;
    bool stood_in = false;
    for (const Option<S>& other : table.rows()) {
      if (!other.excludes(row)) continue;
      stood_in = stood_in || other.given(settings);
      instead += std::string(" or --") + other.name;
    }
    if (stood_in) continue;
    if (row.why_needed == nullptr)
      return usage_fault(std::string(command) + " needs --" + row.name + instead);
    return usage_fault(std::string(command) + " needs " + row.usage() + instead + ": " + row.why_needed);
  }
  for (const Option<S>& row : table.rows()) {
    if (row.excluded == nullptr || !row.given(settings) || !table.find(row.excluded)->given(settings))
      continue;
    return usage_fault("--" + std::string(row.name) + " and --" + row.excluded + " exclude each other");
  }
  for (const Option<S>& row : table.rows()) {
    if (row.partner == nullptr || !row.given(settings) || table.find(row.partner)->given(settings)) continue;
    return usage_fault("--" + std::string(row.name) + " needs --" + row.partner);
  }
  return {};
}

// What a command line asks for: a run, or the command's help, which has
// been printed.
enum class Asked { Run, Help };

// A command's line: its options into settings (--help and -h print the
// command's help), then its operands, which are left at argv[optind]; or
// the usage fault that refuses it.
template <class S, std::size_t N>
Result<Asked> read_command_line(int argc, char* argv[], const OptionTable<S, N>& table,
                                const Operands& operands, S& settings) {
  const std::vector<option> options = table.getopt_options();
  const std::string letters = table.letters();
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, letters.c_str(), options.data(), nullptr)) != -1;) {
    if (c == 'h') {
      command_help(argv[0]);
      return Asked::Help;
    }
    const Option<S>* row = table.row_for(c);
    if (row == nullptr) return option_fault(c, argv, options.data());
    if (const Status taken = row->take(settings, argv[0], optarg); !taken) return taken.fault();
  }
  if (const Status counted = check_operands(argc, argv, operands); !counted) return counted.fault();
  if (const Status kept = check_rules(argv[0], table, settings); !kept) return kept.fault();
  return Asked::Run;
}

// The line of a command without options of its own.
Result<Asked> read_command_line(int argc, char* argv[], const Operands& operands);

// The status a command ends with at once when its line asks for no run:
// the fault's, said, or 0 after the help. Nothing when it runs.
std::optional<int> ended_early(const Result<Asked>& asked);

}  // namespace cli
