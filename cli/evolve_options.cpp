/*
 * Turns evolve's command line into EvolveOptions, and those into the settings a session runs on.
 * read_evolve_line parses by the kOptions and kOperands tables, fills in defaults through
 * session_settings and has evolve::check judge the result. The programs of --models can't be
 * settled until IN has been read, so read_models has to be called afterwards with IN's bank, and
 * it checks the settings again. The help text and the tests for single option names are drawn from
 * the same tables, so they follow a change made there.
 */
#include "cli/evolve_options.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "cli/options.h"
#include "cli/port_choice.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "midi/short.h"
#include "midi/transfer.h"
#include "timbrale/program_set.h"
#include "timbrale/words.h"

namespace cli {

namespace {

constexpr int kLastNote = 127;
constexpr int kLastVelocity = 127;
constexpr int kLongestNote = 60000;  // milliseconds
constexpr int kDefaultChannel = midi::kFirstChannel;
constexpr int kNoModel = -1;  // with --models: SET's first, known once IN is read

}  // namespace

// Takes one word up to each comma and cuts it off the front until no comma is left. "60,64,67"
// gives 60, then 64 from "64,67", then 67, and returns the three in the order typed. A comma at
// the end leaves an empty word, which goes through parse_number like any other.
Result<std::vector<int>> read_chord(std::string_view text) {
  // Built before the loop because text is shortened as it is read, and the message has to show the
  // whole argument.
  const std::string refused = "--note '" + shown_name(text) + "': ";
  std::vector<int> notes;
  for (;;) {
    const std::size_t comma = text.find(',');
    // Without a comma the position is npos, and substr then gives all that is left.
    const std::string_view word = text.substr(0, comma);
    const std::optional<int> note = parse_number(word, 0, kLastNote);
    if (!note)
      return usage_fault(refused + "'" + shown_name(word) + "' is not a note from 0 to " +
                         std::to_string(kLastNote));
    if (std::find(notes.begin(), notes.end(), *note) != notes.end())
      return usage_fault(refused + "note " + std::to_string(*note) + " is there twice");
    notes.push_back(*note);
    // Tested after the note is added, so exactly kMostNotes pass and the next one is refused.
    if (notes.size() > evolve::kMostNotes)
      return usage_fault(refused + "a chord is at most " + std::to_string(evolve::kMostNotes) + " notes");
    if (comma == std::string_view::npos) return notes;
    text.remove_prefix(comma + 1);
  }
}

namespace {

using Row = Option<EvolveOptions>;

// Each row ties an option to the EvolveOptions field it fills. A default given here must name the
// same constant as the value_or in session_settings, or the help would promise a value the session
// doesn't use. --names has its default in the help's words alone, so that text and the
// value_or(true) have to be changed together.
constexpr OptionTable kOptions({
    Row::number<&EvolveOptions::model>("model", "M", kProgramNumbers,
                                       "the program to start from, {range}, outside A to B")
        .required(),
    Row::set<&EvolveOptions::models>("models", "SET",
                                     "start from these programs of IN (SET as for --draw-from)")
        .excluding("model"),
    Row::number<&EvolveOptions::start>("start", "A", kProgramNumbers,
                                       "the first candidate's program (default {default})")
        .defaulting(evolve::kDefaultFirst),
    Row::number<&EvolveOptions::end>("end", "B", kProgramNumbers,
                                     "the last candidate's program (default {default})")
        .defaulting(evolve::kDefaultLast),
    Row::number<&EvolveOptions::strength>("strength", "W", kStrengths,
                                          "the strength the climb starts at, {range} (default {default})")
        .defaulting(evolve::kDefaultStrength),
    Row::genes<&EvolveOptions::keep>("keep", "GENES",
                                     "genes that never change (names as for generate --keep)"),
    Row::set<&EvolveOptions::draw_from>("draw-from", "SET",
                                        "draw new effects from these programs (as for generate)"),
    Row::file<&EvolveOptions::draw_file>("draw-file", "FILE", "the file of those programs (default IN)"),
    Row::number<&EvolveOptions::seed>(
        "seed", "S", kSeeds, "{range}: the same S and commands repeat the session (default: random)"),
    Row::file<&EvolveOptions::port>("port", "P", kPortHelp).excluding("offline"),
    Row::flag<&EvolveOptions::offline>("offline", "no MIDI: nothing is sent or played"),
    Row::number<&EvolveOptions::channel>("channel", "C", {midi::kFirstChannel, midi::kLastChannel},
                                         "the MIDI channel of play, {range} (default {default})")
        .defaulting(kDefaultChannel),
    Row::parsed<&EvolveOptions::notes, read_chord>(
        "note", "K[,K...]", "play sounds note K too ({range}), or a chord of up to {most} (default: none)")
        .at_most(evolve::kMostNotes, {0, kLastNote}),
    Row::number<&EvolveOptions::velocity>("velocity", "V", {1, kLastVelocity},
                                          "the note's velocity, {range} (default {default})")
        .defaulting(evolve::kDefaultVelocity),
    Row::number<&EvolveOptions::length>("length", "MS", {1, kLongestNote},
                                        "how long the note is held, in milliseconds (default {default})")
        .defaulting(evolve::kDefaultLength),
    Row::number<&EvolveOptions::pace>("pace", "N", {1, midi::kWireBytesPerSecond},
                                      "bytes a second at most when sending, {range} (default {default})")
        .defaulting(midi::kWireBytesPerSecond),
    Row::word<&EvolveOptions::numbered, kNameWords>(
        "names", "numbered", "candidates named 'Dark Pa 86' (the default), or 'model': as the model"),
    Row::file<&EvolveOptions::log>("log", "FILE",
                                   "the session's command lines into the new FILE, for replay"),
    Row::flag<&EvolveOptions::screen>("screen", "the candidates in a grid on a full screen, run by keys"),
    Row::file<&EvolveOptions::resume>("resume", "LOG",
                                      "take the session of LOG again, then go on from where it ended"),
});

constexpr OperandTable kOperands = in_and_out<EvolveOptions>();

// The session's settings from the options; defaults for those not given.
evolve::Settings session_settings(const EvolveOptions& options) {
  // Only what the options alone decide is set here. read_models adds the list of models, and
  // evolve_command the sources, seed, file names and script flag.
  evolve::Settings settings;
  // With --models this stays at -1 until read_models puts the first program of the set in its
  // place.
  settings.model = options.model.value_or(kNoModel);
  settings.first = options.start.value_or(evolve::kDefaultFirst);
  settings.last = options.end.value_or(evolve::kDefaultLast);
  settings.strength = options.strength.value_or(evolve::kDefaultStrength);
  settings.keep = options.keep.genes;
  settings.offline = options.offline;
  settings.numbered = options.numbered.value_or(true);
  evolve::Audition& audition = settings.audition;
  audition.channel = options.channel.value_or(kDefaultChannel);
  // Without --note the list is empty, which is how the session is told that no further note was
  // asked for.
  audition.notes = options.notes.value_or(std::vector<int>{});
  audition.velocity = options.velocity.value_or(evolve::kDefaultVelocity);
  audition.length = options.length.value_or(evolve::kDefaultLength);
  return settings;
}

}  // namespace

// The prompt's commands come from the session's own list, so one added there shows up in this help
// without a change here.
OptionsText evolve_usage() {
  OptionsText text = line_text(kOptions, kOperands);
  std::vector<HelpLine> commands;
  for (const evolve::Session::CommandHelp& command : evolve::Session::commands_help())
    commands.push_back({command.usage, command.what});
  text.notes = "At the prompt, one command a line ('help' lists them there too):\n" + help_lines(commands);
  return text;
}

Result<Asked> read_evolve_line(int argc, char* argv[], EvolveOptions& options, evolve::Settings& settings) {
  const Result<Asked> asked = read_command_line(argc, argv, kOptions, kOperands, options);
  // A fault or a call for help leaves settings untouched; the caller must not go on to use them.
  if (!asked || *asked == Asked::Help) return asked;
  settings = session_settings(options);
  if (const Status fine = evolve::check(settings); !fine) return fine.fault();
  return Asked::Run;
}

// Fills settings.models from --models. Without that option nothing changes and the list stays
// empty, which evolve_command reads as the single settings.model. It expects the list to be empty
// on entry, as session_settings leaves it.
Status read_models(const EvolveOptions& options, const Bank& in, evolve::Settings& settings) {
  if (options.models == nullptr) return {};
  const Result<ProgramSet> set = parse_program_set(options.models, in);
  if (!set) return usage_fault("--models '" + shown_name(options.models) + "': " + set.error());
  if (set->programs.empty())
    return usage_fault("--models '" + shown_name(options.models) + "' names no program of IN");
  // Programs whose bytes after the name are equal count as one sound, and the one met first stays.
  // With 3, 7 and 12 in the set and 7 differing from 3 in name only, models becomes 3, 12 and a
  // notice says that 7 sounds as 3. Comparing with the kept ones is enough, since a program left
  // out equals one of them.
  for (int p : set->programs) {
    const auto same = std::find_if(settings.models.begin(), settings.models.end(), [&](int earlier) {
      return std::equal(in[p] + kNameBytes, in[p] + kProgramBytes, in[earlier] + kNameBytes);
    });
    if (same == settings.models.end())
      settings.models.push_back(p);
    else
      tell("--models: " + std::to_string(p) + " sounds as " + std::to_string(*same) + ": left out");
  }
  // front() exists here: the set isn't empty, and its first program has nothing earlier to match,
  // so it is kept.
  settings.model = settings.models.front();
  // The check in read_evolve_line ran before the models were known, so the rules that concern them
  // can be applied only now.
  if (const Status fine = evolve::check(settings); !fine) return fine.fault();
  return {};
}

// This and the two tests below judge a word by the option table that parses the command line, so
// that both agree on what names an option. Renaming a row in kOptions means changing the name
// given here too.
bool is_log_option(const std::string& word) {
  return names_option(word, "log", kOptions.getopt_options().data());
}

bool is_resume_option(const std::string& word) {
  return names_option(word, "resume", kOptions.getopt_options().data());
}

bool is_screen_option(const std::string& word) {
  return names_option(word, "screen", kOptions.getopt_options().data());
}

}  // namespace cli
