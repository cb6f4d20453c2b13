// A command's line, declared once as rows: its options and its operands.
// An option's row holds its long name (and its letter, if it has one), its
// kind (a flag, a number in a range, a word of a list, a list of genes, a
// file, a value of its own parser), the line --help shows, where its value
// goes in the command's settings, whether it must be given, which option it
// excludes, which option it is given only with, and whether the summary
// line of a run repeats it. An operand's row holds its name as the usage
// line shows it, its kind (a text, a file, a program number, or one or
// more of them) and where it goes. From the rows come getopt_long's table,
// the usage faults for values that are refused, the usage line and the
// options in --help, and the options that a summary line repeats;
// read_command_line reads a command line with them.
//
//   struct Settings { std::optional<int> model; const char* log = nullptr; const char* in = nullptr; };
//   using Row = Option<Settings>;
//   constexpr OptionTable kOptions({
//       Row::number<&Settings::model>("model", "M", kProgramNumbers, "the model, {range}").required(),
//       Row::file<&Settings::log>("log", "FILE", "the lines into FILE"),
//   });
//   constexpr OperandTable kOperands({Operand<Settings>::text<&Settings::in>("IN")}, "a file, IN");
//
// A help text may hold "{range}", "{low}" and "{high}" (a number's range),
// "{default}" (the value taken when the option is not given, .defaulting)
// and "{most}" (how many values a list takes at most, .at_most): --help
// says them from the row, so that no text restates a limit by hand.
//
// A table is checked as it is compiled: a value that goes into a member of
// another type, a row without its help, two rows of one name or letter, a
// range that is empty, an option excluded or needed that no row names, a
// help that names what its row lacks, two operands of which each takes one
// or more, stop the build.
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
#include "timbrale/fault.h"
#include "timbrale/genes.h"
#include "timbrale/program_set.h"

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

// One word a word option takes, and the value it stands for.
template <class T>
struct Word {
  const char* word;
  T value;
};

// A value as given, and the usage fault that says why it is refused.
struct Given {
  const char* command;  // "generate"
  const char* option;   // "model", without its dashes
  const char* text;     // the value as given
};
Result<int> number_value(const Given& given, Range range);
Result<GeneSet> genes_value(const Given& given);
Status file_value(const Given& given);  // never empty
// The usage fault of a word that is none of words: "--settings 'x': not
// 'middle', 'low' or 'high'".
Fault word_refused(const Given& given, std::span<const char* const> words);

// The value of word among words, or its usage fault.
template <class T, std::size_t N>
Result<T> word_value(const Given& given, const Word<T> (&words)[N]) {
  std::array<const char*, N> names{};
  for (std::size_t i = 0; i < N; ++i) {
    if (std::string_view(given.text) == words[i].word) return words[i].value;
    names[i] = words[i].word;
  }
  return word_refused(given, names);
}

// Whether a value is there, and how the summary line repeats it (as a shell
// reads it back), by the type the value goes into.
inline bool is_set(bool flag) {
  return flag;
}
template <class T>
bool is_set(const std::optional<T>& value) {
  return value.has_value();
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
// "48,55,60".
std::string summary_text(const std::optional<std::vector<int>>& numbers);

// The type of member `into` of settings S (which may be a base's member).
template <class S, auto into>
using MemberType = std::remove_cvref_t<decltype(std::declval<S&>().*into)>;

// One row: an option of a command whose settings are an S. The kinds (a
// flag, a number, a word of a list, a list of genes, a set, a file, a
// value of its own parser) are made by the functions of their names, with
// the member the value goes into as the template argument: a member of
// another type does not compile.
template <class S>
struct Option {
  const char* name = nullptr;   // "model": --model
  const char* value = nullptr;  // what --help calls the value ("M"); null for a flag
  const char* help = nullptr;
  Range range{};  // a number's, or the values of a list's items
  bool has_range = false;
  int fallback = 0;  // said in the help as {default}
  bool has_fallback = false;
  int most = 0;     // a list's items at most, said in the help as {most}
  char letter = 0;  // -x as well; 0: none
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
    Option row{name, value, help, range, true};
    return with_member<into>(row, [](const Option& self, S& settings, const Given& given) -> Status {
      const Result<int> number = number_value(given, self.range);
      if (!number) return number.fault();
      settings.*into = *number;
      return {};
    });
  }

  // A word of words, stored as the value it stands for; the summary
  // repeats the word.
  template <auto into, const auto& words>
  static constexpr Option word(const char* name, const char* value, const char* help) {
    using T = std::remove_cvref_t<decltype(words[0].value)>;
    static_assert(std::same_as<MemberType<S, into>, std::optional<T>>,
                  "a word goes into a std::optional of the type of its values");
    return with_member<into>(
        {name, value, help},
        [](const Option&, S& settings, const Given& given) -> Status {
          const Result<T> chosen = word_value(given, words);
          if (!chosen) return chosen.fault();
          settings.*into = *chosen;
          return {};
        },
        [](const S& settings) {
          for (const auto& w : words)
            if (w.value == *(settings.*into)) return std::string(w.word);
          return std::string();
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

  // A value that parse reads from the text (a chord of notes), stored as it
  // reads it; parse's fault refuses it.
  template <auto into, auto parse>
  static constexpr Option parsed(const char* name, const char* value, const char* help) {
    using T = std::remove_cvref_t<decltype(*parse(std::string_view()))>;
    static_assert(std::same_as<MemberType<S, into>, std::optional<T>>,
                  "a parsed value goes into a std::optional of what its parser makes");
    return with_member<into>({name, value, help},
                             [](const Option&, S& settings, const Given& given) -> Status {
                               const Result<T> parsed_value = parse(given.text);
                               if (!parsed_value) return parsed_value.fault();
                               settings.*into = *parsed_value;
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
  // The value the command takes when the option is not given, for the help.
  constexpr Option defaulting(int taken) const {
    Option row = *this;
    row.fallback = taken;
    row.has_fallback = true;
    return row;
  }
  // A list's items, each of range, at most count of them, for the help.
  constexpr Option at_most(int count, Range items) const {
    Option row = *this;
    row.most = count;
    row.range = items;
    row.has_range = true;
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
  // The help with what it names of the row said: "the model, 0 to 99".
  std::string help_text() const;
  // Whether this option and other cannot be given together.
  bool excludes(const Option& other) const {
    return (excluded != nullptr && std::string_view(excluded) == other.name) ||
           (other.excluded != nullptr && std::string_view(other.excluded) == name);
  }

 private:
  using Store = Status (*)(const Option&, S&, const Given&);
  using Text = std::string (*)(const S&);

  // The value as the summary repeats it.
  template <auto into>
  static std::string summarised(const S& settings) {
    return summary_text(settings.*into);
  }

  template <auto into>
  static constexpr Option with_member(Option row, Store store, Text text = &summarised<into>) {
    row.store = store;
    row.has_kind = true;
    row.is_given = [](const S& settings) { return is_set(settings.*into); };
    row.value_text = text;
    return row;
  }
};

// The placeholders a help may hold, and what says them.
struct HelpValues {
  std::optional<Range> range;
  std::optional<int> fallback;
  std::optional<int> most;
};
// text with its placeholders said.
std::string said_help(std::string_view text, const HelpValues& values);
// Whether each placeholder of text has its value.
constexpr bool help_has_values(std::string_view text, const HelpValues& values) {
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    const std::string_view rest = text.substr(at);
    const bool range = rest.starts_with("{range}") || rest.starts_with("{low}") || rest.starts_with("{high}");
    if (range && values.range) continue;
    if (rest.starts_with("{default}") && values.fallback) continue;
    if (rest.starts_with("{most}") && values.most) continue;
    return false;
  }
  return true;
}

template <class S>
constexpr HelpValues help_values(const Option<S>& row) {
  HelpValues values;
  if (row.has_range) values.range = row.range;
  if (row.has_fallback) values.fallback = row.fallback;
  if (row.most > 0) values.most = row.most;
  return values;
}

template <class S>
std::string Option<S>::help_text() const {
  return said_help(help, help_values(*this));
}

// A command's option rows, checked as they are compiled.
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
      lines.push_back({row.spelled(), row.help_text()});
      if (i > 0 && row.excludes(rows_[i - 1])) continue;  // shown with the row before
      std::string word = row.usage();
      for (std::size_t j = i; j + 1 < N && rows_[j].excludes(rows_[j + 1]); ++j)
        word += " | " + rows_[j + 1].usage();
      text.usage += (text.usage.empty() ? "" : " ") + (row.needed ? word : "[" + word + "]");
    }
    if (N > 0) text.help = help_lines(lines);
    return text;
  }

  // The options the summary line repeats, each with its value ("--model
  // 3"): the run's, then the steering's, each in the rows' order.
  std::vector<std::string> summary_of(const S& settings) const {
    std::vector<std::string> options;
    for (const Summary where : {Summary::Run, Summary::Steering})
      for (const Option<S>& row : rows_)
        if (row.summary == where && row.given(settings)) options.push_back(row.shown(settings));
    return options;
  }

 private:
  static constexpr int kFirstCode = 256;  // above every letter

  static consteval void check(std::span<const Option<S>> rows, std::size_t i) {
    const Option<S>& row = rows[i];
    if (row.name == nullptr || row.help == nullptr || *row.name == '\0' || *row.help == '\0')
      throw "an option without its name or its help";
    if (!row.has_kind) throw "a row not made by flag, number, word, genes, set, file or parsed";
    if (std::string_view(row.name) == "help" || row.letter == 'h')
      throw "--help and -h are every command's own";
    if (row.letter == '?' || row.letter == ':') throw "a letter that getopt keeps for its errors";
    if (!help_has_values(row.help, help_values(row))) throw "a help that names what its row lacks";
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

// A program number given as an operand of command: 0 to 99; on anything
// else the usage fault "COMMAND: program 'TEXT': not a number from 0 to 99".
Result<int> program_value(const char* command, const char* text);
// A file's name given as an operand: the usage fault "COMMAND: the FILE
// name is empty" when it is.
Result<const char*> file_name_value(const char* command, const char* operand, const char* text);
// The usage fault when argv[optind] on are not as many operands as a
// command takes, fixed ones and, with many, one or more of another.
Status check_operand_count(int argc, char* argv[], int fixed, bool many, const char* what);

// One operand of a command whose settings are an S: a text, a file (a name
// that is not empty) or a program number, or one or more of them (into a
// vector), in the order the command takes them.
template <class S>
struct Operand {
  const char* name = nullptr;  // as the usage line shows it: "IN", "FILE...", "N [N...]"
  bool many = false;           // one or more
  Status (*store)(const Operand& row, S& settings, const char* command, const char* text) = nullptr;
  bool has_kind = false;  // made by one of the functions below

  template <auto into>
  static constexpr Operand text(const char* name) {
    return row<into, const char*, &as_given>(name, false);
  }
  template <auto into>
  static constexpr Operand file(const char* name) {
    return row<into, const char*, &file_name>(name, false);
  }
  template <auto into>
  static constexpr Operand program(const char* name) {
    return row<into, int, &program_number>(name, false);
  }
  template <auto into>
  static constexpr Operand texts(const char* name) {
    return row<into, const char*, &as_given>(name, true);
  }
  template <auto into>
  static constexpr Operand programs(const char* name) {
    return row<into, int, &program_number>(name, true);
  }
  // Programs and ranges of them ("3", "90-92"), one or more, each program
  // onto the vector in the order given.
  template <auto into>
  static constexpr Operand program_ranges(const char* name) {
    static_assert(std::same_as<MemberType<S, into>, std::vector<int>>, "programs go into a std::vector<int>");
    return {name, true,
            [](const Operand&, S& settings, const char* command, const char* text) -> Status {
              const Result<ProgramRange> range = program_range(text);
              if (!range) return usage_fault(std::string(command) + ": " + range.error());
              for (int p = range->first; p <= range->last; ++p) (settings.*into).push_back(p);
              return {};
            },
            true};
  }

 private:
  static Result<const char*> as_given(const Operand&, const char*, const char* text) { return text; }
  static Result<const char*> file_name(const Operand& row, const char* command, const char* text) {
    return file_name_value(command, row.name, text);
  }
  static Result<int> program_number(const Operand&, const char* command, const char* text) {
    return program_value(command, text);
  }

  // A row whose values read reads: into a member T, or, with many, onto a
  // std::vector<T>.
  template <auto into, class T, Result<T> (*read)(const Operand&, const char*, const char*)>
  static constexpr Operand row(const char* name, bool many) {
    using Member = MemberType<S, into>;
    static_assert(std::same_as<Member, T> || std::same_as<Member, std::vector<T>>,
                  "an operand goes into a member of its kind, or into a vector of them");
    if (many != std::same_as<Member, std::vector<T>>) throw "one or more operands go into a vector";
    return {name, many,
            [](const Operand& self, S& settings, const char* command, const char* text) -> Status {
              const Result<T> value = read(self, command, text);
              if (!value) return value.fault();
              if constexpr (std::same_as<Member, T>)
                settings.*into = *value;
              else
                (settings.*into).push_back(*value);
              return {};
            },
            true};
  }
};

// A command's operands, checked as they are compiled, and what the usage
// fault calls them when there are too few ("two files, IN and OUT").
template <class S, std::size_t N>
class OperandTable {
 public:
  template <std::size_t M>
  requires(M == N) consteval OperandTable(const Operand<S> (&rows)[M], const char* what) : what_(what) {
    int many = 0;
    for (std::size_t i = 0; i < N; ++i) {
      if (rows[i].name == nullptr || !rows[i].has_kind) throw "an operand without its name or its kind";
      many += rows[i].many ? 1 : 0;
      rows_[i] = rows[i];
    }
    if (many > 1) throw "two operands that each take one or more";
    if (what == nullptr || *what == '\0') throw "operands without what the usage fault calls them";
  }
  consteval OperandTable() requires(N == 0) = default;

  // "IN OUT", "SPEC... IN OUT", "": as the usage line shows them.
  std::string usage() const {
    std::string text;
    for (const Operand<S>& row : rows_) text += (text.empty() ? "" : " ") + std::string(row.name);
    return text;
  }

  // The usage fault when argv[optind] on are not as many as the rows take.
  Status check_count(int argc, char* argv[]) const {
    return check_operand_count(argc, argv, fixed(), fixed() < static_cast<int>(N), what_);
  }

  // The operands, argv[optind] on, counted already, into settings, each
  // read by its row; the usage fault of the first refused. Rows before the
  // one of many take the first operands, rows after it the last.
  Status take(int argc, char* argv[], S& settings) const {
    int at = optind;
    for (const Operand<S>& row : rows_) {
      const int count = row.many ? argc - optind - fixed() : 1;
      for (int k = 0; k < count; ++k, ++at)
        if (const Status taken = row.store(row, settings, argv[0], argv[at]); !taken) return taken;
    }
    return {};
  }

 private:
  constexpr int fixed() const {
    int count = 0;
    for (const Operand<S>& row : rows_) count += row.many ? 0 : 1;
    return count;
  }

  std::array<Operand<S>, N> rows_{};
  const char* what_ = nullptr;
};

template <class S, std::size_t M>
OperandTable(const Operand<S> (&)[M], const char*) -> OperandTable<S, M>;

// The usage line's options and operands and the options as --help lists
// them, from a command's tables.
template <class S, std::size_t N, std::size_t M>
OptionsText line_text(const OptionTable<S, N>& options, const OperandTable<S, M>& operands) {
  OptionsText text = options.text();
  const std::string words = operands.usage();
  if (!words.empty()) text.usage += (text.usage.empty() ? "" : " ") + words;
  return text;
}

// The usage fault for what getopt_long returned as '?' or ':' (with a
// leading ':' in its letters and opterr 0): the option that is unknown,
// ambiguous or lacks its value.
Fault option_fault(int result, char* argv[], const option* options);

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
// command's help), the rules of its options kept, then its operands into
// settings; or the usage fault that refuses it.
template <class S, std::size_t N, std::size_t M>
Result<Asked> read_command_line(int argc, char* argv[], const OptionTable<S, N>& options,
                                const OperandTable<S, M>& operands, S& settings) {
  const std::vector<option> getopt_table = options.getopt_options();
  const std::string letters = options.letters();
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, letters.c_str(), getopt_table.data(), nullptr)) != -1;) {
    if (c == 'h') {
      command_help(argv[0]);
      return Asked::Help;
    }
    const Option<S>* row = options.row_for(c);
    if (row == nullptr) return option_fault(c, argv, getopt_table.data());
    if (const Status taken = row->take(settings, argv[0], optarg); !taken) return taken.fault();
  }
  if (const Status counted = operands.check_count(argc, argv); !counted) return counted.fault();
  if (const Status kept = check_rules(argv[0], options, settings); !kept) return kept.fault();
  if (const Status taken = operands.take(argc, argv, settings); !taken) return taken.fault();
  return Asked::Run;
}

// The line of a command without options of its own.
template <class S, std::size_t M>
Result<Asked> read_command_line(int argc, char* argv[], const OperandTable<S, M>& operands, S& settings) {
  static constexpr OptionTable<S, 0> kNone;
  return read_command_line(argc, argv, kNone, operands, settings);
}

// The status a command ends with at once when its line asks for no run:
// the fault's, said, or 0 after the help. Nothing when it runs.
std::optional<int> ended_early(const Result<Asked>& asked);

}  // namespace cli
