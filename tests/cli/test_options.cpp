// A table of option rows read in-process, for what no command's rows have
// yet: an option with a letter as well as its long name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

struct Settings {
  const char* port = nullptr;
  bool quiet = false;
};
using Row = cli::Option<Settings>;

constexpr cli::OptionTable kOptions({
    Row::file<&Settings::port>("port", "P", "a port").short_name('p'),
    Row::flag<&Settings::quiet>("quiet", "a flag"),
});

// args as getopt_long takes them, args[0] the command's name; the values
// read point into args.
Result<cli::Asked> read(std::vector<std::string>& args, Settings& settings) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return cli::read_command_line(static_cast<int>(args.size()), argv.data(), kOptions,
                                cli::exactly(0, "no operands"), settings);
}

TEST(OptionRows, ALetterIsReadAsItsLongName) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"test", "-p", "midi"}, {"test", "-pmidi"}, {"test", "--port", "midi"}, {"test", "--po=midi"}}) {
    Settings settings;
    const std::string given = args[1];
    const Result<cli::Asked> asked = read(args, settings);
    ASSERT_TRUE(asked.ok()) << given << ": " << asked.error();
    EXPECT_EQ(*asked, cli::Asked::Run) << given;
    ASSERT_NE(settings.port, nullptr) << given;
    EXPECT_STREQ(settings.port, "midi") << given;
  }
}

TEST(OptionRows, HelpShowsTheLetterBeforeTheName) {
  EXPECT_EQ(kOptions.text().help,
            "  -p, --port P   a port\n"
            "  --quiet        a flag\n");
}

}  // namespace
