/*
 * Turns each command line of a breeding session into a list of actions (say, warn, send, play,
 * write, record, end) that the caller carries out; nothing here touches the MIDI port or a file. A
 * line goes through command() to a handler found in kCommands, and an answer such as 'pick' feeds
 * the model, plans a generation, pushes it on shown_ and rebuilds bank_. That bank is derived
 * state: IN's programs, then the kept ones, then the current candidates. start() has to come
 * before the commands, since they read the current generation. After a send, a play or a write the
 * caller reports back through sent(), played() or written(), and only then do the flags about the
 * instrument and the files move on.
 */
#include "evolve/session.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "evolve/maths.h"
#include "timbrale/bank_edit.h"
#include "timbrale/generator.h"
#include "timbrale/program_text.h"
#include "timbrale/text_lines.h"
#include "timbrale/words.h"

namespace evolve {

namespace {

constexpr int kMaxStrength = 100;
constexpr int kMaxPicks = 5;

Action say(std::string text) {
  return Action{Action::Kind::Say, std::move(text)};
}

// A line of a program's values, printed as show and diff print them.
Action say_as_is(std::string text) {
  Action action = say(std::move(text));
  action.as_is = true;
  return action;
}

Action warn(std::string text) {
  return Action{Action::Kind::Warn, std::move(text)};
}

Action error(std::string text) {
  return Action{Action::Kind::Error, std::move(text)};
}

Action end(int status) {
  Action action{Action::Kind::End};
  action.status = status;
  return action;
}

// Returns views into the line, not copies, so the words are valid only as long as the text behind
// them. Runs of blanks count as one separator: "pick  86 91" gives "pick", "86", "91", and a line
// of blanks gives no words.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t stop = at;
    while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t' && line[stop] != '\r') ++stop;
    // Trailing blanks leave at and stop both at the end of the line; without this test they would
    // add an empty word, and callers read the first character of a word without asking whether
    // there is one.
    if (stop > at) words.push_back(line.substr(at, stop - at));
    at = stop;
  }
  return words;
}

// Puts one blank between words whatever was typed, so recorded commands and kept names come out in
// one form: "keep 86  20" is recorded as "keep 86 20".
std::string joined(const std::vector<std::string_view>& words) {
  std::string line;
  for (std::string_view word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

// The most of a word an error line repeats.
constexpr std::size_t kShownWord = 40;

// A word as an error line repeats it: as the commands show words, a long
// one cut with "...".
std::string shown_word(std::string_view word) {
  // The cut counts bytes of the raw word, before shown_name gets it: a word of 40 bytes is shown
  // whole, one of 41 as its first 40 and "...".
  if (word.size() <= kShownWord) return shown_name(word);
  return shown_name(word.substr(0, kShownWord)) + "...";
}

// "3", "3 and 7", "3, 7 and 20".
std::string listed(const std::vector<int>& programs) {
  std::vector<std::string> numbers;
  for (int program : programs) numbers.push_back(std::to_string(program));
  return listed_text(numbers);
}

std::string range_text(int from, int to) {
  return from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
}

}  // namespace

// clang-format off
const Session::CommandRow Session::kCommands[] = {
    {"play", &Session::play, 1, 1, "play N | N | play all",
     "program N, with --note its notes; all: each candidate"},
    {"compare", &Session::compare, 1, 2, "compare N [M]",
     "program A (the best so far) then N; with M, N then M"},
    {"pick", &Session::pick, 0, kMaxPicks, "pick P1 [P2 ...P5]",
     "the best, best first: what the next generation learns"},
    {"drop", &Session::drop, 1, kPrograms, "drop N...",
     "candidates left out: 'pick' alone breeds from the rest"},
    {"again", &Session::again, 0, 0, "again", "a new generation from what is learned so far"},
    {"back", &Session::back, 0, 0, "back", "the generation before, as it was, sent again"},
    {"strength", &Session::strength, 1, 1, "strength W",
     "the next draws reach W/50 as far as now (1 to 100)"},
    {"list", &Session::list, 0, 0, "list", "the candidates, how each was made, the programs kept"},
    {"keep", &Session::keep, 2, 2 + kNameBytes, "keep N AT [NAME]",
     "copy candidate N to AT, named NAME or as the model"},
    {"send", &Session::send, 0, 0, "send", "send the bank as it stands again"},
    {"restore", &Session::restore, 0, 0, "restore", "send IN: the instrument gets its own programs back"},
    {"save", &Session::save, 0, 1, "save [FILE]", "IN with the programs kept, to the new OUT (or FILE)"},
    {"save all", &Session::save_all, 0, 1, "save all [FILE]", "the bank as it stands, candidates too, to OUT or FILE"},
    {"show", &Session::show, 1, 1, "show N", "program N by value"},
    {"diff", &Session::diff, 1, 1, "diff N", "program N against the model, by value"},
    {"help", &Session::help, 0, 1, "help [list]", "these lines; with list, what the words of 'list' mean"},
    {"quit", &Session::quit, 0, 0, "quit", "the end; asks once when something is left behind"},
};
// clang-format on

Status check(const Settings& settings) {
  // Tested before the equal case below, so that everything after it can take the range as first to
  // last, both included.
  if (settings.first > settings.last)
    return usage_fault("--start " + std::to_string(settings.first) + " is above --end " +
                       std::to_string(settings.last));
  if (settings.first == settings.last)
    return usage_fault("--start " + std::to_string(settings.first) + " --end " +
                       std::to_string(settings.last) +
                       ": a generation is two candidates at least, to choose between");
  const std::string candidates = std::to_string(settings.first) + " to " + std::to_string(settings.last);
  // Candidates take the places first to last in bank_, so a model in that range would be
  // overwritten there, and one number would be both a model and a candidate. The single model is
  // tested only when --models is empty; otherwise the listed ones are.
  if (settings.models.empty() && settings.model >= settings.first && settings.model <= settings.last)
    return usage_fault("the model " + std::to_string(settings.model) + " lies among the candidates " +
                       candidates);
  for (int model : settings.models)
    if (model >= settings.first && model <= settings.last)
      return usage_fault("--models: program " + std::to_string(model) + " lies among the candidates " +
                         candidates);
  return some_gene_free(settings.keep, "candidate");
}

namespace {

// What the model is fitted with: centred on the model or the models.
ModelSettings model_settings(const Settings& settings, const Bank& bank) {
  // The seed is altered by a constant so that the model does not start from the same number as
  // seeds_, which takes settings.seed itself.
  ModelSettings made{.keep = settings.keep,
                     .strength = settings.strength,
                     .seed = settings.seed ^ 0x6A09E667F3BCC908ull,
                     .effort = settings.effort};
  // Without --models the list of centres holds just the one model, so the code that follows
  // handles both cases alike.
  if (settings.models.empty()) made.centres.push_back(sound_of(bank[settings.model]));
  for (int model : settings.models) made.centres.push_back(sound_of(bank[model]));
  // Each centre's sound carries its own index in this list. makings() builds its centres in the
  // same order, which lets pick_rest() use a sound's centre as an index there; change the order in
  // one place and the other must follow.
  for (int c = 0; c < static_cast<int>(made.centres.size()); ++c)
    made.centres[static_cast<std::size_t>(c)].centre = c;
  for (const Program& source : settings.sources) made.sources.push_back(sound_of(source));
  return made;
}

}  // namespace

Session::Session(const Settings& settings, const Image& in_image, const Bank& in_bank)
    : settings_(settings),
      in_image_(in_image),
      seeds_(settings.seed),
      belief_(model_settings(settings, in_bank)) {
  // in_bank_ stays as read and is what the banks are rebuilt from; bank_ starts equal to it and
  // later takes the kept programs and the candidates.
  std::memcpy(in_bank_, in_bank, sizeof in_bank_);
  std::memcpy(bank_, in_bank, sizeof bank_);
  // A copy of the --model program, used as the reference of 'diff' and as the source of the name
  // when 'keep' is given none.
  model_ = copy_of(in_bank_[settings_.model]);
}

// "spread 140": how far the model's draws lie from the likeliest sound,
// as far as the draws reach (strength W).
std::string Session::spread_text() const {
  // The product of two figures, so 'strength' shows in the next text at once: a spread of 70 at a
  // reach of 2 reads "spread 140".
  return "spread " + std::to_string(rounded(belief_.spread() * belief_.reach()));
}

// How far the draws reach, as a factor of where they began: "1", "0.5".
std::string Session::reach_text() const {
  char text[32];
  // Rounds to hundredths, then %g drops the zeros at the end: a reach of 0.333 becomes 33, then
  // "0.33", and a reach of 1 becomes "1", not "1.00".
  std::snprintf(text, sizeof text, "%g", static_cast<double>(rounded(belief_.reach() * 100)) / 100);
  return text;
}

std::vector<int> Session::kept() const {
  std::vector<int> programs;
  for (const auto& [at, kept] : kept_) programs.push_back(at);
  return programs;
}

int Session::generation() const {
  return current().number;
}

const std::vector<Origin>& Session::origins() const {
  return current().origins;
}

Image Session::image() const {
  // Starts from IN's image and packs bank_ over it, so bytes that pack_bank leaves alone stay as
  // IN has them.
  Image image = in_image_;
  pack_bank(bank_, image.data());
  return image;
}

// ------------------------------------------------------------ breeding

Makings Session::makings() const {
  // Points at belief_ rather than copying it, so the result must not outlive the session. The
  // walks are a copy, which is why next_generation() has to store them back after planning.
  Makings makings{.models = settings_.models,
                  .model = &belief_,
                  .reach = belief_.reach(),
                  .walks = walks_,
                  .picked = picked_};
  if (makings.models.empty()) makings.models.push_back(settings_.model);
  // Read from in_bank_, not bank_: the centres stay the same whatever is kept or bred during the
  // session.
  for (int program : makings.models) makings.centres.push_back(copy_of(in_bank_[program]));
  return makings;
}

// A generation of planned candidates, with the model as it stands after them.
Session::Generation Session::generation_of(std::string source, bool first, std::vector<Candidate> planned) {
  // Numbers are not given twice: 'back' does not wind next_number_ back, so after going from
  // generation 5 back to 4 the next one made is 6. best_, walks_ and picked_ are stored with the
  // generation because 'back' takes them from here.
  Generation generation{.number = next_number_++,
                        .first = first,
                        .source = std::move(source),
                        .best = best_,
                        .walks = walks_,
                        .picked = picked_};
  for (std::size_t slot = 0; slot < planned.size(); ++slot) {
    generation.candidates.push_back(planned[slot].program);
    generation.origins.push_back(planned[slot].origin);
    // Holds program numbers, not slots, ready for the warning: slot 3 with candidates from 80 is
    // stored as 83.
    if (planned[slot].alike) generation.alike.push_back(settings_.first + static_cast<int>(slot));
  }
  // Taken before any answer to this generation is added, so restoring it forgets that answer but
  // keeps the earlier ones.
  generation.model = belief_.snapshot();
  return generation;
}

Session::Generation Session::first_generation(std::string source) {
  Engine engine = seeds_;
  seeds_.next();
  return generation_of(std::move(source), true, plan_first(makings(), count(), engine));
}

// The next generation: the best so far first, the likeliest, then draws.
Session::Generation Session::next_generation(std::string source) {
  Engine engine = seeds_;
  seeds_.next();
  Makings made = makings();
  std::vector<Candidate> planned = plan_next(made, best_.program, best_.from, count(), engine);
  // Must come before generation_of(), which stores walks_ in the generation. Otherwise 'back'
  // would return to walks that lack this generation's retypes, and the next scan would repeat
  // types already tried.
  walks_ = made.walks;
  return generation_of(std::move(source), false, std::move(planned));
}

// What a generation's answer tells the model: the candidates heard, with
// any program picked from outside them, the picks best first and the drops.
Ranking Session::ranking_of(const std::vector<int>& picked) const {
  // Translates program numbers into positions in the list of sounds heard. The candidates go in
  // first and in slot order, so a candidate's position is its program less settings_.first.
  // Dropped candidates stay in the list and are named in dropped as well.
  const Generation& now = current();
  Ranking ranking;
  for (const Program& candidate : now.candidates) ranking.heard.push_back(sound_of(candidate));
  for (int program : picked) {
    if (is_candidate(program)) {
      ranking.picks.push_back(program - settings_.first);
      continue;
    }
    // The position is taken before the sound is appended, so it points at the new entry. With 16
    // candidates from 80, the picks 83 and 10 become positions 3 and 16, and program 10's sound is
    // the seventeenth heard.
    ranking.picks.push_back(static_cast<int>(ranking.heard.size()));
    ranking.heard.push_back(sound_of(bank_[program]));
  }
  // No range test is needed: drop() refuses programs that are not candidates, so the differences
  // are valid slots.
  for (int program : now.dropped) ranking.dropped.push_back(program - settings_.first);
  return ranking;
}

// Lays the bank afresh from in_bank_ each time, so nothing of a former generation is left behind,
// after 'back' as after 'pick'. Kept programs and candidates cannot collide, because keep()
// refuses a candidate's place. Anything written to bank_ alone is lost here; it has to be in kept_
// or in the generation to last.
void Session::rebuild_bank() {
  std::memcpy(bank_, in_bank_, sizeof bank_);
  for (const auto& [at, kept] : kept_) put_program(bank_, at, kept.program);
  const Generation& generation = current();
  for (std::size_t slot = 0; slot < generation.candidates.size(); ++slot)
    std::memcpy(bank_[settings_.first + static_cast<int>(slot)], generation.candidates[slot].data(),
                kProgramBytes);
}

// The generation as it now stands: sent whole, then its line.
Actions Session::show_generation(Actions actions) {
  // The bank is rebuilt before image() packs it, or the send would carry the former candidates.
  // The actions passed in stay in front, so warnings gathered by the caller come before the send.
  rebuild_bank();
  // Unsent until sent() reports that the whole image went out; a play asked for before that warns
  // that the instrument may not hold the generation.
  shown_sent_ = Shown::Unsent;
  if (!settings_.offline) {
    Action send_it{Action::Kind::Send, "generation " + std::to_string(current().number)};
    send_it.image = image();
    actions.push_back(std::move(send_it));
    // Tells sent(), which is given no more than success or failure, that the send under way
    // carries the generation and not IN.
    sending_in_ = false;
  }
  actions.push_back(say(generation_line()));
  const std::vector<int>& alike = current().alike;
  if (!alike.empty()) {
    std::string programs;
    for (int program : alike) programs += (programs.empty() ? "" : ", ") + std::to_string(program);
    actions.push_back(warn("Not all candidates differ: " + programs +
                           " equal the model, a parent or another candidate; the genes --keep leaves free "
                           "cannot make " +
                           std::to_string(current().candidates.size()) + " different ones."));
  }
  return actions;
}

// Joins neighbouring slots of like origin into one range. With candidates from 80, a best, a
// likeliest and four whole draws give three parts: "80 ...; 81 ...; 82-85 ...". Like origins that
// are not neighbours stay separate parts.
std::string Session::generation_line() const {
  const Generation& generation = current();
  std::string line = "generation " + std::to_string(generation.number) + " from " + generation.source + ", " +
                     spread_text() + ":";
  const std::vector<Origin>& origins = generation.origins;
  std::size_t from = 0;
  while (from < origins.size()) {
    // to is the last slot of the run, itself included. Each further slot is compared with the
    // run's first, not with the one before it.
    std::size_t to = from;
    // Candidates made alike are said once; so are a scan's retypes, one type each.
    while (to + 1 < origins.size() && (retype_alike(origins[to + 1], origins[from]) ||
                                       origin_text(origins[to + 1]) == origin_text(origins[from])))
      ++to;
    // Retypes in a run may differ in type, so their words are made from the whole run; in other
    // runs the texts are equal and the first speaks for the rest. The end iterator is one past to,
    // hence the + 1.
    const std::string words = origins[from].kind == Origin::Kind::Retype
                                  ? retypes_text({origins.begin() + static_cast<std::ptrdiff_t>(from),
                                                  origins.begin() + static_cast<std::ptrdiff_t>(to) + 1})
                                  : origin_text(origins[from]);
    line += (from == 0 ? " " : "; ") +
            range_text(settings_.first + static_cast<int>(from), settings_.first + static_cast<int>(to)) +
            " " + words;
    from = to + 1;
  }
  return line;
}

// ------------------------------------------------------------ the commands

Actions Session::start() {
  const std::string range = std::to_string(settings_.first) + " to " + std::to_string(settings_.last);
  Actions actions;
  if (!settings_.offline)
    actions.push_back(warn("While evolving, the instrument's programs " + range +
                           " are replaced by candidates; " + settings_.in +
                           " keeps the originals ('restore' sends them back)."));
  if (settings_.models.empty()) {
    show_next(first_generation("the model " + std::to_string(settings_.model)));
    return show_generation(std::move(actions));
  }
  // Generation 1 holds the models themselves, as many as there are slots.
  const std::size_t slots = static_cast<std::size_t>(count());
  // Reached only with --models, and true only when there are more models than slots, so slots - 1
  // is a valid index: five models for four slots warn with the fourth one's program.
  if (settings_.models.size() > slots)
    actions.push_back(warn("--models names " + std::to_string(settings_.models.size()) +
                           " programs: generation 1 holds the first " + std::to_string(slots) +
                           ", up to program " + std::to_string(settings_.models[slots - 1]) + "."));
  show_next(first_generation("the models " + listed(settings_.models)));
  return show_generation(std::move(actions));
}

// Runs one line: counts it, finds its row, checks the number of words, calls the handler and puts
// the record in front of the handler's actions. Blank lines and lines starting with '#' are
// counted too, so that an error names the line's place in the script, but they do nothing else.
Actions Session::command(std::string_view line) {
  ++line_number_;
  const std::vector<std::string_view> words = split(line);
  if (words.empty() || words.front().front() == '#') return {};
  const std::string_view name = words.front();
  Words rest(words.begin() + 1, words.end());
  const CommandRow* row = nullptr;
  std::size_t row_words = 0;
  // The row whose name matches the most words wins, whatever the order of the table. "save all x"
  // matches "save" with one word and "save all" with two, so the second runs and is given only
  // "x".
  for (const CommandRow& candidate : kCommands) {
    const std::vector<std::string_view> names = split(candidate.name);
    const bool matches =
        names.size() <= words.size() && std::equal(names.begin(), names.end(), words.begin());
    if (matches && names.size() > row_words) {
      row = &candidate;
      row_words = names.size();
    }
  }
  if (row != nullptr) rest = Words(words.begin() + static_cast<std::ptrdiff_t>(row_words), words.end());
  // Looks at the first character alone and leaves the rest to play(): "12x" is sent there too and
  // is refused as not a number. It relies on 'play' being the first row of kCommands. With a
  // second word, as in "12 13", the line stays an unknown command.
  if (row == nullptr && !name.empty() && name.front() >= '0' && name.front() <= '9' && rest.empty()) {
    row = &kCommands[0];  // a number alone plays it
    rest = {name};
  }
  if (row == nullptr) return bad(unknown_command(name));
  const int given = static_cast<int>(rest.size());
  // Handlers rely on this: play() reads words.front() and keep() reads words[0] and words[1]
  // without asking how many there are, so least in the table has to cover what a handler reads.
  if (given < row->least || given > row->most) return bad("usage: " + std::string(row->usage));
  // A quit confirms an earlier one only when no other command ran between them. Blank lines,
  // unknown commands and wrong word counts return before this line and leave the question open.
  if (row->run != &Session::quit) quit_asked_ = false;
  Actions actions = (this->*row->run)(rest);
  // A command that was refused is not part of the session's record, nor a
  // quit that only asked (a script would end there); a save is recorded
  // once it is written.
  const bool refused = std::any_of(actions.begin(), actions.end(),
                                   [](const Action& a) { return a.kind == Action::Kind::Error; });
  const bool asked =
      row->run == &Session::quit && std::none_of(actions.begin(), actions.end(),
                                                 [](const Action& a) { return a.kind == Action::Kind::End; });
  const bool saving = row->run == &Session::save || row->run == &Session::save_all;
  // The record goes first, ahead of the sends or plays the command asks for. Handlers refuse
  // before they change state, so a command left out here has had no effect that a replay would
  // miss.
  if (!refused && !asked && !saving)
    actions.insert(actions.begin(), Action{Action::Kind::Record, joined(words)});
  return actions;
}

// Replays one line of a record through command() to rebuild the session's state, but passes on
// only the records and errors: replaying fifty picks sends and plays nothing. The instrument gets
// the outcome once, from resumed().
Actions Session::resume(std::string_view line) {
  const std::vector<std::string_view> words = split(line);
  // Saves and quits are not repeated; testing the first word covers "save all" as well. The count
  // is raised here because command(), which does it otherwise, is not called.
  if (words.empty() || words.front().front() == '#' || words.front() == "save" || words.front() == "quit") {
    ++line_number_;
    return {};
  }
  Actions kept;
  for (Action& action : command(line)) {
    // bad() puts the line number in front only in a script, so it is added here in the other case
    // and never appears twice.
    if (action.kind == Action::Kind::Error && !settings_.script)
      action.text = "line " + std::to_string(line_number_) + ": " + action.text;
    if (action.kind == Action::Kind::Record || action.kind == Action::Kind::Error) kept.push_back(std::move(action));
  }
  // The sends were left out above, so the instrument cannot be taken to hold what the replay
  // built.
  shown_sent_ = Shown::Unsent;
  return kept;
}

Actions Session::resumed() {
  line_number_ = 0;  // the lines that go on are counted afresh
  return show_generation({say("resumed at generation " + std::to_string(current().number))});
}

Actions Session::too_long(std::size_t most) {
  // The line never reaches command(), so it is counted here to keep later line numbers right.
  ++line_number_;
  return bad("longer than " + std::to_string(most) + " bytes: a command line is at most that long");
}

// The common way to refuse a command. Typed by hand it is only an error and the session goes on;
// in a script it names the line and also ends the session with the usage status, so no later line
// runs on a state its writer did not expect.
Actions Session::bad(const std::string& what) {
  const std::string where = settings_.script ? "line " + std::to_string(line_number_) + ": " : "";
  Actions actions{error(where + what)};
  if (settings_.script) actions.push_back(end(exit_status(FaultKind::Usage)));
  return actions;
}

// Both bounds are included, and what names the value in the message: "strength '0': not a number
// from 1 to 100".
Result<int> Session::number(std::string_view word, int low, int high, const char* what) const {
  if (const std::optional<int> value = parse_number(word, low, high)) return *value;
  return usage_fault(std::string(what) + " '" + shown_word(word) + "': not a number from " +
                     std::to_string(low) + " to " + std::to_string(high));
}

Actions Session::play(const Words& words) {
  std::vector<int> programs;
  if (words.front() == "all") {
    // Dropped candidates are passed over. At least one is left, since drop() refuses to drop them
    // all.
    for (int p = settings_.first; p <= settings_.last; ++p)
      if (!current().is_dropped(p)) programs.push_back(p);
  } else {
    const Result<int> program = number(words.front(), 0, kPrograms - 1, "program");
    if (!program) return bad(program.error());
    programs.push_back(*program);
  }
  return play_in_turn(programs, programs.size() > 1 ? kPlayAllPause : 0);
}

// Two programs side by side: slot A (the first parent unchanged after a
// pick) and N, or N and M.
Actions Session::compare(const Words& words) {
  std::vector<int> programs;
  // With one word the first slot is played before it; with two words exactly those two are played,
  // in the order typed.
  if (words.size() == 1) programs.push_back(settings_.first);
  for (std::string_view word : words) {
    const Result<int> program = number(word, 0, kPrograms - 1, "program");
    if (!program) return bad(program.error());
    programs.push_back(*program);
  }
  return play_in_turn(programs, kPlayAllPause);
}

// Each program's line, then its play, then the pause.
Actions Session::play_in_turn(const std::vector<int>& programs, int pause) {
  if (settings_.offline) return {warn("no MIDI port (--offline): nothing is played")};
  Actions actions;
  // Only candidates and kept programs differ from IN, so only they make it matter which bank the
  // instrument holds. For the others neither of the next two warnings is given.
  const bool changed = std::any_of(programs.begin(), programs.end(),
                                   [&](int p) { return is_candidate(p) || kept_.contains(p); });
  if (changed && shown_sent_ == Shown::Replaced)
    actions.push_back(warn("The instrument holds IN's programs ('restore'): 'send' sends it generation " +
                           std::to_string(current().number) + "."));
  if (changed && shown_sent_ == Shown::Unsent)
    actions.push_back(warn("The instrument may not hold generation " + std::to_string(current().number) +
                           ": 'send' sends it."));
  for (int program : programs) {
    // A program kept after the last send is in bank_ but not yet on the instrument. It is said
    // only in the state Sent, because in the other two states one of the warnings above has been
    // given already.
    if (kept_unsent_.contains(program) && shown_sent_ == Shown::Sent)
      actions.push_back(warn("The instrument holds program " + std::to_string(program) +
                             " as it was until the next send: 'send' sends it what was kept."));
    actions.push_back(say("playing " + std::to_string(program) + ": " + played_text(program)));
    Action action{Action::Kind::Play};
    action.program = program;
    action.audition = settings_.audition;
    action.pause = pause;
    actions.push_back(std::move(action));
  }
  return actions;
}

// All words are checked before anything changes, so a bad third pick leaves the model as it was. A
// pick may also be a program outside the candidates, a kept one or one of IN; it then counts as
// heard along with them.
Actions Session::pick(const Words& words) {
  if (words.empty()) return pick_rest();
  std::vector<int> picked;
  for (std::string_view word : words) {
    const Result<int> program = number(word, 0, kPrograms - 1, "program");
    if (!program) return bad(program.error());
    if (std::find(picked.begin(), picked.end(), *program) != picked.end())
      return bad("program " + std::to_string(*program) + " is picked twice");
    if (current().is_dropped(*program))
      return bad(std::to_string(*program) + " was dropped from generation " +
                 std::to_string(current().number));
    picked.push_back(*program);
  }
  // This and the lines down to the source text need the generation that was answered, so they come
  // before show_next() makes another one current and before the bank is rebuilt.
  belief_.add(ranking_of(picked));
  const int first = picked.front();
  // Only a candidate has an origin. When the first pick is another program this stays empty, and
  // the plan learns nothing from how the pick was made.
  picked_.reset();
  if (is_candidate(first)) picked_ = current().origins[static_cast<std::size_t>(first - settings_.first)];
  // Copied out of bank_ now, since rebuild_bank() will soon write new candidates over that place.
  best_ = {copy_of(bank_[first]),
           std::to_string(first) + " of generation " + std::to_string(current().number)};
  std::string source = "generation " + std::to_string(current().number) + "'s";
  for (std::size_t at = 0; at < picked.size(); ++at) source += (at == 0 ? " " : ", ") + label(picked[at]);
  show_next(next_generation(source));
  return show_generation({});
}

// After drops: the next generation from what the drops say; the best so
// far stays, unless it was dropped.
Actions Session::pick_rest() {
  // A reference into shown_, which show_next() appends to and may shorten; all that is needed from
  // it has to be read before that call.
  const Generation& now = current();
  if (now.dropped.empty())
    return bad("usage: pick P1 [P2 ...P5] ('pick' alone breeds from the candidates left after 'drop')");
  // No picks, only what was heard and what was dropped: the model learns what to avoid but not
  // which candidate was liked.
  belief_.add(ranking_of({}));
  picked_.reset();
  std::vector<int> dropped = now.dropped;
  std::sort(dropped.begin(), dropped.end());
  const std::string source = "generation " + std::to_string(now.number) + " without " + listed(dropped);
  if (now.number == 1 || now.is_dropped(settings_.first)) {
    const Sound likeliest = belief_.likeliest();
    // The likeliest sound names the centre it belongs to by index, and that centre's program is
    // the base the sound is turned back into a program on.
    best_ = {program_of(likeliest, makings().centres[static_cast<std::size_t>(likeliest.centre)]),
             "the likeliest of generation " + std::to_string(now.number)};
  }
  show_next(next_generation(source));
  return show_generation({});
}

// Candidates left out of the next generation's parents, for 'pick' alone.
Actions Session::drop(const Words& words) {
  // Works on a copy that starts with the earlier drops, so a refused word leaves the generation's
  // list untouched, and drops add up over several commands.
  std::vector<int> dropping = current().dropped;
  for (std::string_view word : words) {
    const Result<int> program = number(word, 0, kPrograms - 1, "program");
    if (!program) return bad(program.error());
    if (!is_candidate(*program))
      return bad(std::to_string(*program) + " is not a candidate: they are programs " +
                 std::to_string(settings_.first) + " to " + std::to_string(settings_.last));
    // Catches a program dropped by an earlier command as well as one typed twice in this one. It
    // also keeps the list free of doubles, which the count of those left depends on.
    if (std::find(dropping.begin(), dropping.end(), *program) != dropping.end())
      return bad(std::to_string(*program) + " is dropped already");
    dropping.push_back(*program);
  }
  const int count = settings_.last - settings_.first + 1;
  const int rest = count - static_cast<int>(dropping.size());
  if (rest == 0) return bad("that drops every candidate: 'pick' alone breeds from those left");
  // Stored in the generation itself, so the drops are still there when 'back' returns to it.
  shown_.back().dropped = dropping;
  return {say("dropped " + listed(dropping) + ": 'pick' alone breeds from the " + std::to_string(rest) +
              " left")};
}

// A new generation from the same answers: the model fitted further, new draws.
Actions Session::again(const Words&) {
  belief_.refit();
  // Asks the flag and not the number: repeating generation 1 makes generation 2, which is again
  // drawn near the models because no answer has been given. The source text is carried over, since
  // the answers are the same.
  show_next(current().first ? first_generation(current().source) : next_generation(current().source));
  return show_generation({});
}

Actions Session::back(const Words&) {
  // With nothing older on shown_ there are two reasons to refuse: generation 1 has none before it,
  // while a later one has lost its forerunners to the limit in show_next().
  if (shown_.size() < 2 && current().number == 1)
    return bad("generation 1 is the first: there is none before it");
  if (shown_.size() < 2)
    return bad("generation " + std::to_string(current().number) + " is the oldest kept: 'back' goes " +
               std::to_string(kBackDepth) + " generations back at most");
  // Popped first, so that current() below is the generation returned to. Its model, best, walks
  // and pick go back together: they describe one moment, and leaving one out would plan the next
  // generation from mixed states. Programs kept since then stay kept.
  shown_.pop_back();
  belief_.restore(current().model);
  best_ = current().best;
  walks_ = current().walks;
  picked_ = current().picked;
  return show_generation({say("back to generation " + std::to_string(current().number))});
}

// Candidates are named before the generation is stored, so that the bank, the listing and a later
// 'back' show the same names.
void Session::show_next(Generation generation) {
  name_candidates(generation);
  shown_.push_back(std::move(generation));
  // Leaves the current generation and kBackDepth before it; the oldest goes first. This bounds
  // memory, since each one holds a snapshot of the model.
  if (shown_.size() > kBackDepth + 1) shown_.erase(shown_.begin());
}

// Each candidate named as generate --names numbered names its programs:
// the first seven characters of the model it is near, a blank and its
// program. Only the name bytes change.
void Session::name_candidates(Generation& generation) const {
  if (!settings_.numbered) return;
  const Makings made = makings();
  for (std::size_t slot = 0; slot < generation.candidates.size(); ++slot) {
    const Sound sound = sound_of(generation.candidates[slot]);
    std::size_t centre = 0;
    // Looks for the centre a candidate was built on: either its bytes after the name equal the
    // centre's, or its sound turned back into a program on that centre gives the candidate byte
    // for byte. Of several matches the last is taken; with none the index stays 0.
    for (std::size_t c = 0; c < made.centres.size(); ++c)
      if (std::equal(made.centres[c].begin() + kNameBytes, made.centres[c].end(),
                     generation.candidates[slot].begin() + kNameBytes) ||
          program_of(sound, made.centres[c]) == generation.candidates[slot])
        centre = c;
    give_numbered_name(generation.candidates[slot], made.centres[centre],
                       settings_.first + static_cast<int>(slot));
  }
}

// The draws reach W / 50 as far from the likeliest sound as they did.
Actions Session::strength(const Words& words) {
  const Result<int> value = number(words.front(), 1, kMaxStrength, "strength");
  if (!value) return bad(value.error());
  // The cast keeps the fraction: 25 gives the factor 0.5, 50 gives 1 and 100 gives 2. The current
  // candidates stay as they are, while 'list' shows the new spread at once.
  belief_.widen(static_cast<double>(*value) / kDefaultStrength);
  return {say("strength " + std::to_string(*value) + ": the draws reach " + reach_text() +
              " as far as at first, from the next generation on")};
}

Actions Session::list(const Words&) {
  Actions actions;
  const Generation& generation = current();
  actions.push_back(say("generation " + std::to_string(generation.number) + " from " + generation.source +
                        ", " + spread_text()));
  for (std::size_t slot = 0; slot < generation.candidates.size(); ++slot) {
    const int program = settings_.first + static_cast<int>(slot);
    const char* dropped = generation.is_dropped(program) ? "  dropped" : "";
    actions.push_back(say(describe(program) + "  " + origin_text(generation.origins[slot]) + dropped));
  }
  for (const auto& [at, kept] : kept_) actions.push_back(say(describe(at) + "  kept: " + kept.from));
  return actions;
}

Actions Session::keep(const Words& words) {
  const Result<int> from = number(words[0], 0, kPrograms - 1, "program");
  if (!from) return bad(from.error());
  const Result<int> at = number(words[1], 0, kPrograms - 1, "program");
  if (!at) return bad(at.error());
  if (!is_candidate(*from))
    return bad(std::to_string(*from) + " is not a candidate: they are programs " +
               std::to_string(settings_.first) + " to " + std::to_string(settings_.last));
  // The next rebuild_bank() would lay the candidate over a program kept in its range.
  if (is_candidate(*at))
    return bad(std::to_string(*at) + " is a candidate's program: keep it outside " +
               std::to_string(settings_.first) + " to " + std::to_string(settings_.last));
  // played_text() and label() ask for the model before they look at kept_, so a program kept there
  // would go on being called the model.
  if (is_model(*at)) return bad(std::to_string(*at) + " is the model: keep it elsewhere");
  // The name typed (its words joined by one blank), or the model's.
  const std::optional<std::string> name =
      words.size() > 2 ? std::optional<std::string>(joined(Words(words.begin() + 2, words.end())))
                       : std::nullopt;
  // Checked before bank_ or kept_ is touched, so a refused name keeps nothing.
  if (name)
    if (const Status checked = check_name(*name); !checked)
      return bad("the name '" + shown_word(*name) + "': " + checked.error());
  // Has to be worked out before put_program(), because afterwards the place no longer holds what
  // is being replaced.
  const std::string replaced = kept_.contains(*at) ? "the program kept there from " + kept_.at(*at).from
                                                   : replaced_programs({*at}, bank_, settings_.in);
  put_program(bank_, *at, copy_of(bank_[*from]));
  if (name)
    rename_program(bank_, *at, *name);
  else
    std::memcpy(bank_[*at], model_.data(), kNameBytes);
  // Marks the place as newer than the instrument's copy until a whole send of the session's bank
  // clears it.
  kept_unsent_.insert(*at);
  // Copied from bank_ after the renaming, so the stored program carries its final name. Keeping
  // again at the same place replaces the former entry.
  kept_[*at] = {copy_of(bank_[*at]),
                std::to_string(*from) + " of generation " + std::to_string(current().number)};
  rebuild_bank();
  return {say("kept " + std::to_string(*from) + " as program " + std::to_string(*at) + " '" +
              shown_name(program_name(*at)) + "', in place of " + replaced +
              " (on the instrument with the next send)")};
}

Actions Session::send(const Words&) {
  if (settings_.offline) return {warn("no MIDI port (--offline): nothing is sent")};
  Action send_it{Action::Kind::Send, "generation " + std::to_string(current().number)};
  send_it.image = image();
  sending_in_ = false;
  return {std::move(send_it)};
}

Actions Session::restore(const Words&) {
  if (settings_.offline) return {warn("no MIDI port (--offline): nothing is sent")};
  // Sends IN's image and changes nothing in the session: bank_, the kept programs and the
  // generation stay, so a later 'send' brings the candidates back.
  Action send_it{Action::Kind::Send, settings_.in + " as it was"};
  send_it.image = in_image_;
  sending_in_ = true;
  return {std::move(send_it)};
}

Actions Session::save(const Words& words) {
  return write(words, SaveKind::Kept);
}

Actions Session::save_all(const Words& words) {
  return write(words, SaveKind::All);
}

// IN with the programs kept in their places: what the user chose.
Image Session::kept_image() const {
  // Built from in_bank_ rather than bank_, so no candidate gets into the file. The same image is
  // compared in unsaved() to tell whether the kept programs have been saved.
  Bank bank;
  std::memcpy(bank, in_bank_, sizeof bank);
  for (const auto& [at, kept] : kept_) put_program(bank, at, kept.program);
  Image image = in_image_;
  pack_bank(bank, image.data());
  return image;
}

// "program 20", "programs 10 and 20", "programs 5, 10 and 20".
std::string Session::kept_list() const {
  std::vector<int> programs;
  for (const auto& [program, kept] : kept_) programs.push_back(program);
  return (programs.size() == 1 ? "program " : "programs ") + listed(programs);
}

Actions Session::write(const Words& words, SaveKind kind) {
  const std::string command = kind == SaveKind::All ? "save all" : "save";
  // The default file is written once per session; after that a file must be named. In a script
  // this ends the session with the output status rather than the usage one, as the command itself
  // was well formed.
  if (words.empty() && out_written_) {
    Actions actions{
        error(settings_.out + ": written by an earlier save; '" + command + " FILE' writes another file")};
    if (settings_.script) actions.push_back(end(exit_status(FaultKind::Output)));
    return actions;
  }
  if (!words.empty() && words.front() == "-")
    return bad("save writes a file: name one ('./-' for a file named -)");
  // Remembered for written(), which is told only the outcome. There is one such place, so the
  // caller has to report a write before it passes on another save.
  pending_write_ = words.empty() ? settings_.out : std::string(words.front());
  pending_kind_ = kind;
  Action write{Action::Kind::Write, pending_write_};
  write.image = kind == SaveKind::All ? image() : kept_image();
  return {std::move(write)};
}

Actions Session::show(const Words& words) {
  const Result<int> program = number(words.front(), 0, kPrograms - 1, "program");
  if (!program) return bad(program.error());
  Actions actions;
  for (std::string& text : show_lines(*program, bank_[*program]))
    actions.push_back(say_as_is(std::move(text)));
  return actions;
}

Actions Session::diff(const Words& words) {
  const Result<int> program = number(words.front(), 0, kPrograms - 1, "program");
  if (!program) return bad(program.error());
  Actions actions;
  // Compares with the --model program even when a candidate was bred near another of --models. No
  // lines means no difference, which is said below so that the command does not answer with
  // silence.
  for (std::string& text : diff_value_lines(*program, model_, bank_[*program]))
    actions.push_back(say_as_is(std::move(text)));
  if (actions.empty()) actions.push_back(say(std::to_string(*program) + " is the same as the model"));
  return actions;
}

std::vector<Session::CommandHelp> Session::commands_help() {
  std::vector<CommandHelp> lines;
  for (const CommandRow& row : kCommands) lines.push_back({row.usage, row.what});
  return lines;
}

// "unknown command 'pcik' (did you mean 'pick'? 'help' lists the commands)".
std::string Session::unknown_command(std::string_view name) {
  std::vector<std::string_view> names;
  // Offers only first words, as the unknown word is compared alone; "save" and "save all" both
  // give "save".
  for (const CommandRow& row : kCommands) names.push_back(split(row.name).front());
  const std::string hint = did_you_mean(name, names);
  return "unknown command '" + shown_word(name) + "' (" + (hint.empty() ? "" : hint + " ") +
         "'help' lists the commands)";
}

Actions Session::help(const Words& words) {
  if (!words.empty() && words.front() != "list") return bad("usage: help [list]");
  const std::vector<std::pair<std::string, std::string>> rows =
      words.empty() ? help_rows() : list_help_rows();
  // The widest label is measured first, so that all the texts begin in one column whichever of the
  // two tables is shown.
  std::size_t longest = 0;
  for (const auto& [label, text] : rows) longest = std::max(longest, label.size());
  Actions actions;
  if (!words.empty())
    actions.push_back(say("The generation line and 'list' say what each candidate was made from:"));
  for (const auto& [label, text] : rows) {
    Action line = say(text);
    line.label = label;
    line.column = static_cast<int>(longest) + 2;  // two blanks after the longest label
    actions.push_back(std::move(line));
  }
  if (!words.empty())
    actions.push_back(
        say("spread N: how far the draws of the next candidates lie from the likeliest sound "
            "(their median distance, as 'strength' sets it): it narrows as the answers agree."));
  return actions;
}

std::vector<std::pair<std::string, std::string>> Session::help_rows() {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CommandHelp& line : commands_help()) rows.emplace_back(line.usage, line.what);
  return rows;
}

// The words of origin_text (plan.h) for an example of each kind, with
// what each means; then the words of the answers.
std::vector<std::pair<std::string, std::string>> Session::list_help_rows() {
  using Kind = Origin::Kind;
  // The labels come from the functions that word the generation line, so a change of wording there
  // reaches this help by itself. A new kind of origin still needs a row of its own.
  return {
      {origin_text({.kind = Kind::Best, .from = "86 of generation 1"}),
       "the last answer's first pick, as heard"},
      {origin_text({.kind = Kind::Likeliest}), "what all the answers make likeliest"},
      {origin_text({.kind = Kind::Retype, .effect = 0, .type = 7}),
       "an effect of a new type, plain settings"},
      {origin_text({.kind = Kind::Retype, .effect = 1, .type = 3, .base = Origin::Base::Best}),
       "on the best, every other generation"},
      {retypes_text({{.kind = Kind::Retype, .effect = 0, .type = 0, .base = Origin::Base::Best},
                     {.kind = Kind::Retype, .effect = 0, .type = 1, .base = Origin::Base::Best},
                     {.kind = Kind::Retype, .effect = 0, .type = 2, .base = Origin::Base::Best}}),
       "A picked again, alone: one type a slot"},
      {origin_text({.kind = Kind::Drawn, .share = 1}), "a sound drawn whole from the answers"},
      {origin_text({.kind = Kind::Drawn, .share = 4}), "each free gene drawn by that chance"},
      {origin_text({.kind = Kind::NearModel, .share = 1, .model = 3}), "generation 1: drawn near the model"},
      {origin_text({.kind = Kind::Model, .model = 3}), "generation 1 of --models: the model"},
      {"from generation 1's 86, 91", "the picks it learned from, best first"},
      {"kept: 86 of generation 2", "in 'list': a program 'keep' put there"},
  };
}

// Asks once, and only by hand: a script gets the same warnings and ends at once, since nobody is
// there to answer. With nothing left behind the first quit ends the session.
Actions Session::quit(const Words&) {
  if (quit_asked_) return {end(0)};  // said just now
  Actions actions;
  const std::vector<std::string> lines = unsaved();
  for (const std::string& line : lines) actions.push_back(warn(line));
  if (!lines.empty() && !settings_.script && !quit_asked_) {
    quit_asked_ = true;
    // Something may be left behind without any unsaved program, such as candidates still on the
    // instrument; the question mentions saving only when that is the matter.
    const bool kept_unsaved = !kept_.empty() && saved_kept_ != kept_image();
    actions.push_back(
        warn(kept_unsaved ? "Type quit again to end without saving." : "Type quit again to end."));
    return actions;
  }
  actions.push_back(end(0));
  return actions;
}

// Ends without asking, for endings that are not a typed quit, but still says what is left behind.
// The caller chooses the status.
Actions Session::finish(int status) {
  Actions actions;
  for (const std::string& line : unsaved()) actions.push_back(warn(line));
  actions.push_back(end(status));
  return actions;
}

Actions Session::sent(bool whole) {
  // A whole send of IN does not clear the marks: the instrument then holds its own programs, not
  // the kept ones.
  if (whole && !sending_in_) kept_unsent_.clear();
  if (whole) {
    shown_sent_ = sending_in_ ? Shown::Replaced : Shown::Sent;
    // Unlike shown_sent_, which a new generation sets back to Unsent, this changes only when a
    // send has ended. It says what the instrument would be left with, which is what unsaved() has
    // to know.
    instrument_ = sending_in_ ? Instrument::Own : Instrument::Candidates;
    return {};
  }
  shown_sent_ = Shown::Unsent;
  // A failed 'restore' counts as cut as well, so quitting still warns until a send of either kind
  // goes through whole.
  instrument_ = Instrument::Cut;
  Actions actions{
      warn("The instrument may not hold " +
           (sending_in_ ? settings_.in + "'s programs" : "generation " + std::to_string(current().number)) +
           ": 'send' or 'restore' tries again.")};
  if (settings_.script) actions.push_back(end(exit_status(FaultKind::Output)));
  return actions;
}

Actions Session::played(bool whole) {
  // A failed play changes no state, so by hand the session goes on; only a script ends, with the
  // output status.
  if (whole || !settings_.script) return {};
  return {end(exit_status(FaultKind::Output))};
}

Actions Session::written(Written outcome) {
  const std::string path = pending_write_;
  const bool all = pending_kind_ == SaveKind::All;
  const std::string command = all ? "save all" : "save";
  if (outcome == Written::Done) {
    // Set for both kinds of save, because the whole bank contains the kept programs too. A later
    // 'keep' that changes the image makes the two differ again, and the warning of unsaved
    // programs returns.
    saved_kept_ = kept_image();
    if (path == settings_.out) out_written_ = true;
    // A save to another file is a comment in the record: a replay would
    // find the file there.
    const std::string line = path == settings_.out ? command : "# " + command + " " + path;
    const std::string what =
        all ? "saved generation " + std::to_string(current().number) +
                  (kept_.empty() ? "" : " and the programs kept") + " to " + shown_name(path)
        : kept_.empty() ? "saved " + shown_name(path) + ": no program kept, every one as in " + settings_.in
                        : "saved " + shown_name(path) + " with " + kept_list() + " kept";
    return {Action{Action::Kind::Record, line}, say(what)};
  }
  // Nothing is recorded and saved_kept_ stays as it was, so the kept programs still count as
  // unsaved and another save can follow.
  Actions actions;
  if (outcome == Written::Exists)
    actions.push_back(warn("'" + command + " FILE' writes the bank to another new file."));
  if (!settings_.script) return actions;
  // A script ends here, saying what is unsaved as every ending does.
  const Actions ending = finish(exit_status(FaultKind::Output));
  actions.insert(actions.end(), ending.begin(), ending.end());
  return actions;
}

// ------------------------------------------------------------ texts

std::string Session::program_name(int program) const {
  return program_name_text(bank_[program]);
}

bool Session::is_model(int program) const {
  return program == settings_.model ||
         std::find(settings_.models.begin(), settings_.models.end(), program) != settings_.models.end();
}

// What a program played is: a candidate's origin, "the model", "kept", "of IN".
std::string Session::played_text(int program) const {
  // The order decides the words: the candidates' range comes first because only there is the index
  // into origins valid, and a program none of the tests claims is one of IN's.
  if (is_candidate(program))
    return origin_text(current().origins[static_cast<std::size_t>(program - settings_.first)]);
  if (is_model(program)) return "the model";
  if (kept_.contains(program)) return "kept from " + kept_.at(program).from;
  return "of " + settings_.in;
}

// "86", "3 (the model)", "10 (kept)": a program picked as a parent.
std::string Session::label(int program) const {
  if (is_model(program)) return std::to_string(program) + " (the model)";
  if (kept_.contains(program)) return std::to_string(program) + " (kept)";
  if (!is_candidate(program)) return std::to_string(program) + " (of " + settings_.in + ")";
  return std::to_string(program);
}

// "86 Dark Pad": the number in two columns and the name in ten.
std::string Session::describe(int program) const {
  char text[32];
  // The name is padded to ten columns so that the texts after it line up, but the blanks at the
  // end are taken off again below: a short name is followed directly by what the caller adds.
  std::snprintf(text, sizeof text, "%2d %-10s", program, program_name(program).c_str());
  std::string line = text;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  if (is_model(program)) line += " (the model)";
  return line;
}

// What a quit leaves behind: programs kept but not saved, and an
// instrument without its own programs.
std::vector<std::string> Session::unsaved() const {
  std::vector<std::string> lines;
  // Compares images rather than keeping a flag, so keeping the very program already saved at that
  // place raises no warning.
  if (!kept_.empty() && saved_kept_ != kept_image())
    lines.push_back("Not saved: " + kept_list() + " kept; '" + (out_written_ ? "save FILE" : "save") +
                    "' writes " + settings_.in + " with " + (kept_.size() == 1 ? "it" : "them") +
                    (out_written_ ? " to a new file." : " to " + settings_.out + "."));
  const std::string range = std::to_string(settings_.first) + " to " + std::to_string(settings_.last);
  if (instrument_ == Instrument::Candidates)
    lines.push_back("The instrument holds candidates in programs " + range +
                    ": 'restore' gives it its own programs back.");
  if (instrument_ == Instrument::Cut)
    lines.push_back(
        "A send was cut short: the instrument may hold a cut message; 'restore' gives it its own "
        "programs back.");
  return lines;
}

}  // namespace evolve
