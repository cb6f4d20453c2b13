// The command line of `timbrale evolve`, which every face of the session
// reads alike: its options as rows, the session's settings made from them,
// and the models that --models names in IN.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/help_text.h"
#include "cli/options.h"
#include "cli/steering.h"
#include "evolve/session.h"
#include "timbrale/bank.h"

namespace cli {

// The command line as given, by its rows; the session's settings are made
// from it, with their defaults for what was not given (read_evolve_line).
struct EvolveOptions : SteeringOptions {
  std::optional<int> model;
  const char* models = nullptr;
  std::optional<int> start;
  std::optional<int> end;
  std::optional<int> seed;  // from the system when not given
  const char* port = nullptr;
  bool offline = false;
  std::optional<int> channel;
  std::optional<std::vector<int>> notes;  // a chord: "48,55,60"
  std::optional<int> velocity;
  std::optional<int> length;
  std::optional<int> pace;
  const char* log = nullptr;
  bool screen = false;
  const char* in = nullptr;
  const char* out = nullptr;
};

// The command line into options and the session's settings made from
// them, or the usage fault that refuses it.
Result<Asked> read_evolve_line(int argc, char* argv[], EvolveOptions& options, evolve::Settings& settings);

// The programs --models names in IN, the first of them the model; a program
// that sounds as one before it is left out, with a notice, since the
// candidates differ. The usage fault when SET is bad or names none.
Status read_models(const EvolveOptions& options, const Bank& in, evolve::Settings& settings);

// The keys of --note: numbers 0 to 127 between commas, each once, at most
// kMostNotes; the usage fault when they are not.
Result<std::vector<int>> read_chord(std::string_view text);

// Whether word is --log or an abbreviation of it, with or without its
// value, as the command line's reader takes it.
bool is_log_option(const std::string& word);
// Whether word is --screen or an abbreviation of it.
bool is_screen_option(const std::string& word);

}  // namespace cli
