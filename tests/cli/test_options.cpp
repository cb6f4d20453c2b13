// The rows of a command line read in-process: the rules between options
// (required, excluding, only with another), the operands, the kinds of
// value a row parses, and what --help and a summary line make of the rows.
// The commands' own tables keep one case of each rule they declare.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

using cli::Asked;
using cli::GeneList;

// ------------------------------------------------------------ reading

// args as getopt_long takes them, args[0] the command's name; the values
// read point into args.
template <class S, std::size_t N, std::size_t M>
Result<Asked> read(std::vector<std::string>& args, const cli::OptionTable<S, N>& options,
                   const cli::OperandTable<S, M>& operands, S& settings) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return cli::read_command_line(static_cast<int>(args.size()), argv.data(), options, operands, settings);
}

// What a read said: "" when it runs, else the fault's text.
template <class S, std::size_t N, std::size_t M>
std::string outcome(std::vector<std::string> args, const cli::OptionTable<S, N>& options,
                    const cli::OperandTable<S, M>& operands) {
  S settings;
  const Result<Asked> asked = read(args, options, operands, settings);
  if (!asked) {
    EXPECT_EQ(asked.fault().kind, FaultKind::Usage) << asked.error();
    return asked.error();
  }
  EXPECT_EQ(*asked, Asked::Run);
  return "";
}

// ------------------------------------------------------------ the rules

// A command of the rules: --model or --models (one of them needed), a
// range whose start is needed for a reason, --port or --offline, and --third
// only with --merge.
struct Rules {
  std::optional<int> model;
  const char* models = nullptr;
  std::optional<int> start;
  const char* port = nullptr;
  bool offline = false;
  std::optional<int> merge;
  std::optional<int> third;
};
using RuleRow = cli::Option<Rules>;

constexpr cli::OptionTable kRules({
    RuleRow::number<&Rules::model>("model", "M", {0, 99}, "the model").required(),
    RuleRow::set<&Rules::models>("models", "SET", "the models").excluding("model"),
    RuleRow::number<&Rules::start>("start", "A", {0, 99}, "the start").required("it starts the range"),
    RuleRow::file<&Rules::port>("port", "P", "a port").excluding("offline"),
    RuleRow::flag<&Rules::offline>("offline", "no port"),
    RuleRow::number<&Rules::merge>("merge", "C", {0, 99}, "a merge"),
    RuleRow::number<&Rules::third>("third", "T", {0, 99}, "a third").only_with("merge"),
});
constexpr cli::OperandTable<Rules, 0> kNoOperands;

TEST(OptionRules, RequiredExcludedAndOnlyWith) {
  struct Case {
    std::vector<std::string> args;
    const char* said;  // the fault's text; "": the line runs
  };
  const Case cases[] = {
      {{"cmd", "--model", "3", "--start", "1"}, ""},
      // A required option, or the one that excludes it, which stands instead.
      {{"cmd", "--start", "1"}, "cmd needs --model or --models"},
      {{"cmd", "--models", "1-3", "--start", "1"}, ""},
      // One required for a reason says it, with its value's name.
      {{"cmd", "--model", "3"}, "cmd needs --start A: it starts the range"},
      // Rules of the options' order: the first required missing is said first.
      {{"cmd"}, "cmd needs --model or --models"},
      // Two that exclude each other, whichever row names the other, in either order.
      {{"cmd", "--model", "3", "--models", "1", "--start", "1"}, "--models and --model exclude each other"},
      {{"cmd", "--models", "1", "--model", "3", "--start", "1"}, "--models and --model exclude each other"},
      {{"cmd", "--model", "3", "--start", "1", "--offline", "--port", "p"},
       "--port and --offline exclude each other"},
      {{"cmd", "--model", "3", "--start", "1", "--port", "p"}, ""},
      {{"cmd", "--model", "3", "--start", "1", "--offline"}, ""},
      // One given only with another.
      {{"cmd", "--model", "3", "--start", "1", "--third", "5"}, "--third needs --merge"},
      {{"cmd", "--model", "3", "--start", "1", "--third", "5", "--merge", "4"}, ""},
      // A value refused is said before any rule.
      {{"cmd", "--third", "100"}, "--third '100': not a number from 0 to 99"},
      // Required ones first, then exclusions, then partners.
      {{"cmd", "--third", "5", "--offline", "--port", "p"}, "cmd needs --model or --models"},
      {{"cmd", "--model", "3", "--start", "1", "--third", "5", "--offline", "--port", "p"},
       "--port and --offline exclude each other"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    EXPECT_EQ(outcome(c.args, kRules, kNoOperands), c.said) << line;
  }
}

// Rows that exclude each other share a bracket of the usage line, or none
// when one of them is required; each row is listed with its help.
TEST(OptionRules, TheUsageLineShowsWhatIsRequiredAndWhatStandsInstead) {
  const cli::OptionsText text = kRules.text();
  EXPECT_EQ(text.usage, "--model M | --models SET --start A [--port P | --offline] [--merge C] [--third T]");
  EXPECT_EQ(text.help,
            "  --model M      the model\n"
            "  --models SET   the models\n"
            "  --start A      the start\n"
            "  --port P       a port\n"
            "  --offline      no port\n"
            "  --merge C      a merge\n"
            "  --third T      a third\n");
}

// ------------------------------------------------------------ the kinds of value

enum class Place { Middle, Low, High };

constexpr cli::Word<Place> kPlaces[] = {
    {"middle", Place::Middle}, {"low", Place::Low}, {"high", Place::High}};

// "a,b": two words, neither empty.
Result<std::vector<int>> pair_of(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return usage_fault("not a pair");
  return std::vector<int>{static_cast<int>(comma), static_cast<int>(text.size() - comma - 1)};
}

struct Values {
  std::optional<int> count;
  std::optional<Place> place;
  std::optional<std::vector<int>> pair;
  GeneList keep;
  const char* port = nullptr;
  bool quiet = false;
};
using ValueRow = cli::Option<Values>;
using cli::Summary;

constexpr cli::OptionTable kValues({
    ValueRow::number<&Values::count>("count", "N", {1, 16},
                                     "{range} of them (default {default}), {low} the least")
        .defaulting(4)
        .repeated(Summary::Steering),
    ValueRow::word<&Values::place, kPlaces>("place", "WHERE", "where they are").repeated(Summary::Run),
    ValueRow::parsed<&Values::pair, pair_of>("pair", "A,B", "items of {range}, {most} at most")
        .at_most(2, {0, 9})
        .repeated(Summary::Steering),
    ValueRow::genes<&Values::keep>("keep", "GENES", "genes kept").repeated(Summary::Steering),
    ValueRow::file<&Values::port>("port", "P", "a port").short_name('p'),
    ValueRow::flag<&Values::quiet>("quiet", "a flag").repeated(Summary::Run),
});
constexpr cli::OperandTable<Values, 0> kNoValueOperands;

TEST(OptionValues, EachKindIsParsedByItsRowOrRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* said;  // "": read
  };
  const Case cases[] = {
      {{"cmd", "--count", "16", "--place", "low", "--pair", "ab,c", "--keep", "tone", "--quiet"}, ""},
      {{"cmd", "--count", "17"}, "--count '17': not a number from 1 to 16"},
      {{"cmd", "--place", "quarter"}, "--place 'quarter': not 'middle', 'low' or 'high'"},
      {{"cmd", "--place", "Low"}, "--place 'Low': not 'middle', 'low' or 'high'"},
      {{"cmd", "--pair", "abc"}, "not a pair"},
      {{"cmd", "--keep", "tone,colour"},
       "--keep 'tone,colour': unknown gene 'colour' (the genes: effect1, effect2, tone1 to tone16, effects, "
       "tone)"},
      {{"cmd", "--port="}, "cmd: the --port name is empty"},
      {{"cmd", "-p", ""}, "cmd: the --port name is empty"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.args, kValues, kNoValueOperands), c.said) << c.args[1];

  std::vector<std::string> args = {"cmd", "--place", "high", "--pair", "abc,de", "--keep", "effect2"};
  Values values;
  ASSERT_TRUE(read(args, kValues, kNoValueOperands, values).ok());
  EXPECT_EQ(values.place, Place::High);
  EXPECT_EQ(values.pair, (std::vector<int>{3, 2}));
  EXPECT_EQ(values.keep.genes, GeneSet().set(1));
  EXPECT_FALSE(values.count.has_value());
}

TEST(OptionValues, ALetterIsReadAsItsLongName) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"test", "-p", "midi"}, {"test", "-pmidi"}, {"test", "--port", "midi"}, {"test", "--po=midi"}}) {
    Values values;
    const std::string given = args[1];
    ASSERT_TRUE(read(args, kValues, kNoValueOperands, values).ok()) << given;
    ASSERT_NE(values.port, nullptr) << given;
    EXPECT_STREQ(values.port, "midi") << given;
  }
}

// The help says the row's range, default and count where its text names
// them; the letter stands before the name.
TEST(OptionValues, TheHelpSaysWhatItsRowHolds) {
  EXPECT_EQ(kValues.text().help,
            "  --count N       1 to 16 of them (default 4), 1 the least\n"
            "  --place WHERE   where they are\n"
            "  --pair A,B      items of 0 to 9, 2 at most\n"
            "  --keep GENES    genes kept\n"
            "  -p, --port P    a port\n"
            "  --quiet         a flag\n");
}

// The summary repeats the options given, the run's before the steering's,
// each in the rows' order, a word as its word, a list as given.
TEST(OptionValues, TheSummaryRepeatsWhatWasGiven) {
  std::vector<std::string> args = {"cmd",     "--keep", "tone,effect1", "--pair",  "a,bc",
                                   "--count", "3",      "--quiet",      "--place", "middle"};
  Values values;
  ASSERT_TRUE(read(args, kValues, kNoValueOperands, values).ok());
  EXPECT_EQ(kValues.summary_of(values), (std::vector<std::string>{"--place middle", "--quiet", "--count 3",
                                                                  "--pair 1,2", "--keep tone,effect1"}));
  Values none;
  EXPECT_TRUE(kValues.summary_of(none).empty());
}

// ------------------------------------------------------------ operands

struct Copy {
  std::vector<const char*> specs;
  const char* in = nullptr;
  const char* out = nullptr;
};
constexpr cli::OperandTable kCopyOperands({cli::Operand<Copy>::texts<&Copy::specs>("SPEC..."),
                                           cli::Operand<Copy>::text<&Copy::in>("IN"),
                                           cli::Operand<Copy>::file<&Copy::out>("OUT")},
                                          "a SPEC and two files, IN and OUT");
constexpr cli::OptionTable<Copy, 0> kNoCopyOptions;

struct Show {
  int program = 0;
  std::vector<int> numbers;
};
constexpr cli::OperandTable kShowOperands({cli::Operand<Show>::program<&Show::program>("N"),
                                           cli::Operand<Show>::programs<&Show::numbers>("M [M...]")},
                                          "a program and more");
constexpr cli::OptionTable<Show, 0> kNoShowOptions;

TEST(Operands, TakenInOrderAroundTheOneOfMany) {
  std::vector<std::string> args = {"copy", "1=2", "3=4", "5=6", "in.syx", "out.syx"};
  Copy copy;
  ASSERT_TRUE(read(args, kNoCopyOptions, kCopyOperands, copy).ok());
  ASSERT_EQ(copy.specs.size(), 3u);
  EXPECT_STREQ(copy.specs[0], "1=2");
  EXPECT_STREQ(copy.specs[2], "5=6");
  EXPECT_STREQ(copy.in, "in.syx");
  EXPECT_STREQ(copy.out, "out.syx");

  std::vector<std::string> shown = {"show", "3", "07", "99"};
  Show show;
  ASSERT_TRUE(read(shown, kNoShowOptions, kShowOperands, show).ok());
  EXPECT_EQ(show.program, 3);
  EXPECT_EQ(show.numbers, (std::vector<int>{7, 99}));
}

TEST(Operands, TooFewTooManyAndRefusedValues) {
  struct Case {
    std::vector<std::string> args;
    const char* said;
  };
  const Case copies[] = {
      {{"copy", "in.syx", "out.syx"}, "copy needs a SPEC and two files, IN and OUT"},
      {{"copy", "1=2", "in.syx", ""}, "copy: the OUT name is empty"},
      {{"copy", "1=2", "", "out.syx"}, ""},  // a text is taken as it is
  };
  for (const Case& c : copies) EXPECT_EQ(outcome(c.args, kNoCopyOptions, kCopyOperands), c.said) << c.said;
  const Case shows[] = {
      {{"show", "3"}, "show needs a program and more"},
      {{"show", "3", "4", "x"}, "show: program 'x': not a number from 0 to 99"},
      {{"show", "100", "4"}, "show: program '100': not a number from 0 to 99"},
  };
  for (const Case& c : shows) EXPECT_EQ(outcome(c.args, kNoShowOptions, kShowOperands), c.said) << c.said;
  struct None {};
  constexpr cli::OptionTable<None, 0> kNoOptions;
  constexpr cli::OperandTable<None, 0> kNone;
  EXPECT_EQ(outcome({"ports", "hw:1"}, kNoOptions, kNone), "ports: extra operand 'hw:1'");
  EXPECT_EQ(outcome({"ports"}, kNoOptions, kNone), "");
}

// The count comes before the options' rules, the operands' values after.
TEST(Operands, CountedBeforeTheRulesAndReadAfter) {
  struct Line {
    std::optional<int> model;
    int program = 0;
  };
  using LineRow = cli::Option<Line>;
  constexpr cli::OptionTable kLine(
      {LineRow::number<&Line::model>("model", "M", {0, 99}, "the model").required()});
  constexpr cli::OperandTable kProgram({cli::Operand<Line>::program<&Line::program>("N")}, "a program N");
  EXPECT_EQ(outcome({"cmd"}, kLine, kProgram), "cmd needs a program N");
  EXPECT_EQ(outcome({"cmd", "x"}, kLine, kProgram), "cmd needs --model");
  EXPECT_EQ(outcome({"cmd", "--model", "1", "x"}, kLine, kProgram),
            "cmd: program 'x': not a number from 0 to 99");
}

TEST(Operands, TheUsageLineEndsWithThem) {
  EXPECT_EQ(cli::line_text(kNoCopyOptions, kCopyOperands).usage, "SPEC... IN OUT");
  EXPECT_EQ(cli::line_text(kNoShowOptions, kShowOperands).usage, "N M [M...]");
  EXPECT_EQ(cli::line_text(kNoShowOptions, kShowOperands).help, "");
}

}  // namespace
