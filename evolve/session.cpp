#include "evolve/session.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "timbrale/bank_edit.h"
#include "timbrale/generator.h"
#include "timbrale/program_text.h"
#include "timbrale/words.h"

namespace evolve {

namespace {

constexpr int kMaxStrength = 100;
constexpr int kMaxPicks = 3;
// Draws of one candidate before one equal to another is kept and said.
constexpr int kMaxDraws = 1000;
// Draws at one strength before it is doubled for that candidate, so that a
// few free genes at a low strength still give candidates that all differ.
constexpr int kDrawsPerStrength = 10;

// The whole number nearest the square root of a * b: the geometric mean of
// two strengths, in integers, so that the program needs no maths library
// (which every start of the full-screen program would load) for one square
// root. Nothing lies halfway: no whole number's square root ends in .5.
int rounded_geometric_mean(int a, int b) {
  if (a <= 0 || b <= 0) return 0;
  const std::uint64_t product = static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b);
  std::uint64_t root = 0;  // the largest whole number whose square is at most the product
  for (std::uint64_t step = std::uint64_t{1} << 31; step != 0; step >>= 1)
    if ((root + step) * (root + step) <= product) root += step;
  return static_cast<int>(product > root * (root + 1) ? root + 1 : root);
}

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

std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    std::size_t stop = at;
    while (stop < line.size() && line[stop] != ' ' && line[stop] != '\t' && line[stop] != '\r') ++stop;
    if (stop > at) words.push_back(line.substr(at, stop - at));
    at = stop;
  }
  return words;
}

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
  if (word.size() <= kShownWord) return shown_name(word);
  return shown_name(word.substr(0, kShownWord)) + "...";
}

// "3", "3 and 7", "3, 7 and 20".
std::string listed(const std::vector<int>& programs) {
  std::string list;
  for (std::size_t at = 0; at < programs.size(); ++at)
    list += (at == 0 ? "" : at + 1 == programs.size() ? " and " : ", ") + std::to_string(programs[at]);
  return list;
}

std::string range_text(int from, int to) {
  return from == to ? std::to_string(from) : std::to_string(from) + "-" + std::to_string(to);
}

constexpr const char* kEffectNames[] = {"effect1", "effect2"};
// A retype's settings as list shows them, after the type.
constexpr const char* kSettingsTexts[] = {"", ", low first", ", high first"};

std::string origin_text(const Origin& origin) {
  switch (origin.kind) {
    case Origin::Kind::Unchanged:
      return origin.parents + " unchanged";
    case Origin::Kind::Merge:
      return origin.parents + " over " + origin.base;
    case Origin::Kind::NudgedMerge:
      return origin.parents + " over " + origin.base + " at " + std::to_string(origin.strength);
    case Origin::Kind::Blend:
      return origin.parents + " halfway";
    case Origin::Kind::Retype:
      return origin.parents + " " + kEffectNames[origin.effect] + " as type " + std::to_string(origin.type) +
             kSettingsTexts[static_cast<int>(origin.settings)];
    case Origin::Kind::Mutation:
    case Origin::Kind::Cross:
    default:
      return origin.parents + " at " + std::to_string(origin.strength);
  }
}

bool same_origin(const Origin& a, const Origin& b) {
  return origin_text(a) == origin_text(b);
}

// The strengths of a generation's nudges, in percent of W, each over a
// block of neighbouring slots: a ladder of steps each twice the one before
// (about 0.7, 1.4, 2.8 and 5.7 times W), so that the first pick says which
// size of step is heard to come nearer. Generation 1 climbs a lower ladder
// (0.25 to 1.5 W), so that the first thing heard is variations of the
// model, not noise. Once W is at most kFineStrength the steps are fine: the
// ladder is lower (0.5 to 4 W), and it nudges what the picks changed
// together (their merge) rather than the first pick alone; most crosses,
// which keep a climb going while picks are misjudged, give their slots to
// it. Its top rung lets W grow again when the picks are misjudged among
// steps too small to tell apart.
constexpr int kLadder[] = {71, 141, 283, 566};
constexpr int kFineLadder[] = {50, 100, 200, 400};
constexpr int kFirstLadder[] = {25, 50, 100, 150};
constexpr int kFineStrength = 10;
// At least a quarter of the slots (at least one) climb the ladder, one
// rung each of sixteen, so that small steps go on being heard beside the
// retypes (a listener who misjudges loses the climb without them); the
// other kinds take theirs in turn from what is left.
constexpr int kLadderShare = 4;
// Crosses of the first pick with the second and third in turn, nudged at
// the ladder's lowest rung; at most a third of the slots, and fewer once
// the steps are fine, where a few still keep a listener who misjudges from
// wandering off among steps too small to tell apart.
constexpr int kCrossSlots = 5;
constexpr int kFineCrossSlots = 2;
constexpr int kCrossRung = 71;
// Retypes: the first pick with one free effect of another type, at plain
// settings, in these many slots while W is at most kRetypeStrength. A type
// costs as much wrong as right with random settings, so only a new type
// heard at plain settings tells the right one; while the steps are large
// their gains drown what it tells, once they are smaller it is heard. Each
// effect walks the types the generator draws, and walks them again with its
// parameters by turns low and high, low first then high first, since the
// right type can be heard no nearer at its middle settings. An effect
// whose retype was picked first is left while the first pick keeps that
// type, and the other takes all the slots.
constexpr int kRetypeSlots = 4;
constexpr int kRetypeStrength = 25;
constexpr RetypeSettings kWalkSettings[] = {RetypeSettings::Middle, RetypeSettings::LowFirst,
                                            RetypeSettings::HighFirst};
// W after a generation whose best is its parent unchanged, in percent.
constexpr int kShrink = 60;

}  // namespace

// clang-format off
const Session::CommandRow Session::kCommands[] = {
    {"play", &Session::play, 1, 1, "play N | N | play all",
     "program N, with --note its notes; all: each candidate"},
    {"compare", &Session::compare, 1, 2, "compare N [M]",
     "program A (the best so far) then N; with M, N then M"},
    {"pick", &Session::pick, 0, kMaxPicks, "pick P1 [P2 [P3]]",
     "breed the next generation from the best, best first"},
    {"drop", &Session::drop, 1, kPrograms, "drop N...",
     "leave candidates out: 'pick' alone breeds from the rest"},
    {"again", &Session::again, 0, 0, "again", "a new generation from the same parents"},
    {"back", &Session::back, 0, 0, "back", "the generation before, as it was, sent again"},
    {"strength", &Session::strength, 1, 1, "strength W", "breed at strength W (1 to 100) from the next generation"},
    {"list", &Session::list, 0, 0, "list", "the candidates with their parents, and the kept programs"},
    {"keep", &Session::keep, 2, 2 + kNameBytes, "keep N AT [NAME]",
     "copy candidate N to AT, named NAME or as the model"},
    {"send", &Session::send, 0, 0, "send", "send the bank as it stands again"},
    {"restore", &Session::restore, 0, 0, "restore", "send IN: the instrument gets its own programs back"},
    {"save", &Session::save, 0, 1, "save [FILE]", "IN with the programs kept, to the new file OUT (or FILE)"},
    {"save all", &Session::save_all, 0, 1, "save all [FILE]", "the bank as it stands, candidates too, to OUT (or FILE)"},
    {"show", &Session::show, 1, 1, "show N", "program N by value"},
    {"diff", &Session::diff, 1, 1, "diff N", "program N against the model, by value"},
    {"help", &Session::help, 0, 0, "help", "these lines"},
    {"quit", &Session::quit, 0, 0, "quit", "end the session; asks once when something is left behind"},
};
// clang-format on

std::string check(const Settings& settings) {
  if (settings.first > settings.last)
    return "--start " + std::to_string(settings.first) + " is above --end " + std::to_string(settings.last);
  if (settings.first == settings.last)
    return "--start " + std::to_string(settings.first) + " --end " + std::to_string(settings.last) +
           ": a generation is two candidates at least, to choose between";
  const std::string candidates = std::to_string(settings.first) + " to " + std::to_string(settings.last);
  if (settings.models.empty() && settings.model >= settings.first && settings.model <= settings.last)
    return "the model " + std::to_string(settings.model) + " lies among the candidates " + candidates;
  for (int model : settings.models)
    if (model >= settings.first && model <= settings.last)
      return "--models: program " + std::to_string(model) + " lies among the candidates " + candidates;
  if (settings.keep.all()) return "--keep keeps every gene: no candidate could differ";
  return "";
}

Session::Session(const Settings& settings, const Image& in_image, const Bank& in_bank)
    : settings_(settings), in_image_(in_image), seeds_(settings.seed), strength_(settings.strength) {
  std::memcpy(in_bank_, in_bank, sizeof in_bank_);
  std::memcpy(bank_, in_bank, sizeof bank_);
  model_ = copy_of(in_bank_[settings_.model]);
}

int Session::generation() const {
  return current().number;
}

const std::vector<Origin>& Session::origins() const {
  return current().origins;
}

Image Session::image() const {
  Image image = in_image_;
  pack_bank(bank_, image.data());
  return image;
}

// ------------------------------------------------------------ breeding

// A generation's plan, slot by slot. After the first, slot 0 holds the
// first parent unchanged; with two or three parents there follow the
// merge of their changes (when they vary one program), their blend, the
// crosses of the first with the others, then one nudge of the second
// (fewer crosses and not that nudge once the steps are fine); while W is small
// enough, retypes of the first; every other slot holds a nudge of the
// first parent, or once the steps are fine of the merge, the strengths
// climbing the ladder around W from block to block. The next W moves
// halfway to the strength of the first pick's nudge, or shrinks when the
// first pick is the parent unchanged: the steps follow what the listener
// hears (adapt). A first generation, from the model or from several
// parents, gives each parent in turn a slot, those it holds unchanged
// first.
Session::Generation Session::breed(int number, bool first, std::vector<Parent> parents, std::string source,
                                   Breeding breeding) {
  Generation generation{number, first, strength_, std::move(parents), std::move(source), {}, {}, {}, {},
                        std::move(breeding)};
  const Breeding& bred = generation.bred;
  const int count = settings_.last - settings_.first + 1;
  const int picks = static_cast<int>(generation.parents.size());
  const int held = bred.holds_parents ? std::min(picks, count) : 0;
  const bool pair = !first && picks >= 2;
  const bool fine = !first && strength_ <= kFineStrength;
  const Program& own = generation.parents.front().program;
  std::vector<int> retyped_effects;
  for (int e = 0; e < 2; ++e) {
    const Walk& walk = bred.walks[static_cast<std::size_t>(e)];
    if (!settings_.keep[e] && own[genes()[e].first_byte] != walk.settled) retyped_effects.push_back(e);
  }
  const bool retyping =
      !first && strength_ <= kRetypeStrength && !retyped_effects.empty() && settings_.sources.empty();
  // The slots of each kind but the ladder's, in turn, from what the ladder leaves.
  int left = count - (first ? 0 : 1) - std::max(1, count / kLadderShare);
  auto take = [&left](int wanted) {
    const int slots = std::clamp(wanted, 0, std::max(left, 0));
    left -= slots;
    return slots;
  };
  const int merges = take(pair && bred.base ? 1 : 0);
  const int blends = take(pair ? 1 : 0);
  const int crosses = take(pair ? std::min(fine ? kFineCrossSlots : kCrossSlots, (count - 1) / 3) : 0);
  const int seconds = take(pair && !fine && count >= 8 ? 1 : 0);
  const int retypes = take(retyping ? kRetypeSlots : 0);
  const std::span<const int> ladder = first  ? std::span<const int>(kFirstLadder)
                                      : fine ? std::span<const int>(kFineLadder)
                                             : std::span<const int>(kLadder);
  const int others =
      first ? held : 1 + merges + blends + crosses + seconds + retypes;  // the slots before the ladder's
  const std::string mate = picks >= 2 ? generation.parents[1].label : "";
  // A merge of the picks' changes over the base, or a nudge of it.
  auto merge_of_picks = [&](Origin::Kind kind, Origin& origin) {
    origin.kind = kind;
    origin.mate = 1;
    origin.third = bred.merges_third;
    origin.parents = generation.parents.front().label + "+" + mate +
                     (bred.merges_third ? "+" + generation.parents[2].label : std::string());
    origin.base = bred.base->label;
  };
  for (int slot = 0; slot < count; ++slot) {
    Origin origin{Origin::Kind::Mutation, generation.parents.front().label};
    const int at = slot - 1;  // the place among the slots after the first
    if (first) {
      origin.parent = (slot < held ? slot : slot - held) % picks;
      origin.parents = generation.parents[static_cast<std::size_t>(origin.parent)].label;
    }
    if (slot < held) {
      origin.kind = Origin::Kind::Unchanged;
    } else if (!first && slot == 0) {
      origin.kind = Origin::Kind::Unchanged;
    } else if (!first && at < merges) {
      merge_of_picks(Origin::Kind::Merge, origin);
    } else if (!first && at < merges + blends) {
      origin.kind = Origin::Kind::Blend;
      origin.mate = 1;
      origin.parents += "+" + mate;
    } else if (!first && at < merges + blends + crosses) {
      origin.kind = Origin::Kind::Cross;
      origin.mate = 1 + (at - merges - blends) % (picks - 1);
      origin.parents += "x" + generation.parents[static_cast<std::size_t>(origin.mate)].label;
      origin.strength = rung_strength(kCrossRung);
    } else if (!first && at < merges + blends + crosses + seconds) {
      origin.parent = 1;
      origin.parents = mate;
      origin.strength = strength_;
    } else if (!first && at < others - 1) {
      const int turn = at - (others - 1 - retypes);
      origin.kind = Origin::Kind::Retype;
      origin.effect = retyped_effects[static_cast<std::size_t>(turn) % retyped_effects.size()];
      retype(generation, origin, generation.bred.walks[static_cast<std::size_t>(origin.effect)]);
    } else {
      // The ladder's rungs in blocks of neighbouring slots, lowest first.
      const std::size_t rung =
          static_cast<std::size_t>(slot - others) * ladder.size() / static_cast<std::size_t>(count - others);
      origin.strength = rung_strength(ladder[rung]);
      if (fine && bred.base) merge_of_picks(Origin::Kind::NudgedMerge, origin);
    }
    generation.candidates.push_back(draw(generation, static_cast<std::size_t>(slot), origin));
    generation.origins.push_back(origin);
  }
  return generation;
}

int Session::rung_strength(int percent) const {
  return std::clamp((strength_ * percent + 50) / 100, 1, kMaxStrength);
}

// The next W after a pick: halfway (on the ladder's scale of ratios) from W
// to the first pick's strength, since one pick of a nudge that came nearer
// says its size of step was good this once; W shrinks after the parent
// unchanged; a cross, merge, blend or retype, or a program outside the
// candidates, leaves it.
void Session::adapt(int first_pick) {
  const std::optional<Origin> picked = origin_of(first_pick);
  if (!picked) return;
  const Origin& origin = *picked;
  if (origin.kind == Origin::Kind::Unchanged && !current().bred.holds_parents)
    strength_ = std::max(1, strength_ * kShrink / 100);
  else if (origin.kind == Origin::Kind::Mutation || origin.kind == Origin::Kind::NudgedMerge)
    strength_ = std::clamp(rounded_geometric_mean(strength_, origin.strength), 1, kMaxStrength);
}

// A retype's type and settings, the next on its effect's walk: the types
// the generator draws but the first parent's own, in turn, so that
// generation by generation the retypes go on to types not heard yet, each
// walk through them at the next settings.
void Session::retype(const Generation& generation, Origin& origin, Walk& walk) const {
  const int own = generation.parents.front().program[genes()[origin.effect].first_byte];
  std::vector<int> types;
  for (int t = 0; t < kEffectTypes; ++t)
    if (!is_model_only_type(t) && t != own) types.push_back(t);
  const std::size_t at = static_cast<std::size_t>(walk.tried++);
  origin.type = types[at % types.size()];
  origin.settings = kWalkSettings[(at / types.size()) % std::size(kWalkSettings)];
}

Program Session::draw(Generation& generation, std::size_t slot, Origin& origin) {
  const std::vector<Parent>& parents = generation.parents;
  if (origin.kind == Origin::Kind::Unchanged) {
    const Program& held = parents[static_cast<std::size_t>(origin.parent)].program;
    if (!differs_from_earlier(generation, slot, held)) generation.alike.push_back(settings_.first + static_cast<int>(slot));
    return held;
  }
  const int target = settings_.first + static_cast<int>(slot);
  const Program& parent = parents[static_cast<std::size_t>(origin.parent)].program;
  // The children that nothing draws: made once; when one sounds as
  // another, the slot takes a nudge of the first parent at W instead.
  Crossing merging{Crossing::Kind::Merge};
  if (generation.bred.base) merging.base = generation.bred.base->program;
  if (generation.bred.merges_third) merging.third = parents[2].program;
  if (origin.kind == Origin::Kind::Merge) {
    const Program child = cross(parent, parents[1].program, Steering{0, settings_.keep}, 0, target, merging);
    if (differs(generation, slot, child)) return child;
  }
  if (origin.kind == Origin::Kind::Blend) {
    const Program child = blended(parent, parents[static_cast<std::size_t>(origin.mate)].program, settings_.keep);
    if (differs(generation, slot, child)) return child;
  }
  if (origin.kind == Origin::Kind::Retype) {
    GeneSet keep = settings_.keep;
    keep.set(static_cast<std::size_t>(1 - origin.effect));
    const Program child = retyped(parent, origin.type, keep, origin.settings);
    if (differs(generation, slot, child)) return child;
  }
  if (origin.kind != Origin::Kind::Mutation && origin.kind != Origin::Kind::Cross &&
      origin.kind != Origin::Kind::NudgedMerge) {
    origin = Origin{Origin::Kind::Mutation, parents.front().label};
    origin.strength = strength_;
  }
  Program child{};
  for (int tries = 0; tries < kMaxDraws; ++tries) {
    if (tries > 0 && tries % kDrawsPerStrength == 0) origin.strength = std::min(kMaxStrength, 2 * origin.strength);
    Steering steering{origin.strength, settings_.keep, false, true};
    steering.sources = settings_.sources;
    origin.seed = static_cast<int>(seeds_.below(kLastDrawSeed + 1));
    if (origin.kind == Origin::Kind::Cross)
      child = cross(parent, parents[static_cast<std::size_t>(origin.mate)].program, steering, origin.seed,
                    target);
    else if (origin.kind == Origin::Kind::NudgedMerge)
      child = cross(parent, parents[1].program, steering, origin.seed, target, merging);
    else
      child = mutation(parent, steering, origin.seed, target);
    if (differs(generation, slot, child)) return child;
  }
  generation.alike.push_back(settings_.first + static_cast<int>(slot));
  return child;
}

// Whether a candidate sounds unlike the model, its parents and the
// candidates before it: the names are left out, since each candidate is
// named for its slot.
bool Session::differs(const Generation& generation, std::size_t slot, const Program& candidate) const {
  const auto same_sound = [&](const Program& other) {
    return std::equal(candidate.begin() + kNameBytes, candidate.end(), other.begin() + kNameBytes);
  };
  if (same_sound(model_)) return false;
  for (const Parent& parent : generation.parents)
    if (same_sound(parent.program)) return false;
  return differs_from_earlier(generation, slot, candidate);
}

// Whether a candidate sounds unlike the candidates before it.
bool Session::differs_from_earlier(const Generation& generation, std::size_t slot, const Program& candidate) const {
  for (std::size_t earlier = 0; earlier < slot && earlier < generation.candidates.size(); ++earlier)
    if (std::equal(candidate.begin() + kNameBytes, candidate.end(), generation.candidates[earlier].begin() + kNameBytes))
      return false;
  return true;
}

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
  rebuild_bank();
  holds_ = Holds::Unknown;
  if (!settings_.offline) {
    Action send_it{Action::Kind::Send, "generation " + std::to_string(current().number)};
    send_it.image = image();
    actions.push_back(std::move(send_it));
    sending_in_ = false;
  }
  actions.push_back(say(generation_line()));
  const std::vector<int>& alike = current().alike;
  if (!alike.empty()) {
    std::string programs;
    for (int program : alike) programs += (programs.empty() ? "" : ", ") + std::to_string(program);
    actions.push_back(warn("Not all candidates differ: " + programs +
                           " equal the model, a parent or another candidate; the genes --keep leaves free "
                           "cannot make " + std::to_string(current().candidates.size()) + " different ones."));
  }
  return actions;
}

std::string Session::generation_line() const {
  const Generation& generation = current();
  std::string line = "generation " + std::to_string(generation.number) + " from " + generation.source + ":";
  const std::vector<Origin>& origins = generation.origins;
  std::size_t from = 0;
  while (from < origins.size()) {
    std::size_t to = from;
    while (to + 1 < origins.size() && same_origin(origins[to + 1], origins[from])) ++to;
    line += (from == 0 ? " " : "; ") +
            range_text(settings_.first + static_cast<int>(from), settings_.first + static_cast<int>(to)) +
            " " + origin_text(origins[from]);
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
    std::vector<Parent> parents{{std::to_string(settings_.model), model_}};
    show_next(breed(next_number_++, true, std::move(parents), "the model " + std::to_string(settings_.model), {}));
    return show_generation(std::move(actions));
  }
  // Generation 1 holds the models themselves, as many as there are slots.
  const std::size_t count = static_cast<std::size_t>(settings_.last - settings_.first + 1);
  std::vector<int> models = settings_.models;
  if (models.size() > count) {
    actions.push_back(warn("--models names " + std::to_string(models.size()) + " programs: generation 1 holds the first " +
                           std::to_string(count) + ", up to program " + std::to_string(models[count - 1]) + "."));
    models.resize(count);
  }
  std::vector<Parent> parents;
  for (int model : models) parents.push_back({std::to_string(model), copy_of(in_bank_[model])});
  show_next(breed(next_number_++, true, std::move(parents), "the models " + listed(models), Breeding{true}));
  return show_generation(std::move(actions));
}

Actions Session::command(std::string_view line) {
  ++line_number_;
  const std::vector<std::string_view> words = split(line);
  if (words.empty() || words.front().front() == '#') return {};
  const std::string_view name = words.front();
  Words rest(words.begin() + 1, words.end());
  const CommandRow* row = nullptr;
  std::size_t row_words = 0;
  for (const CommandRow& candidate : kCommands) {
    const std::vector<std::string_view> names = split(candidate.name);
    const bool matches = names.size() <= words.size() && std::equal(names.begin(), names.end(), words.begin());
    if (matches && names.size() > row_words) {
      row = &candidate;
      row_words = names.size();
    }
  }
  if (row != nullptr) rest = Words(words.begin() + static_cast<std::ptrdiff_t>(row_words), words.end());
  if (row == nullptr && !name.empty() && name.front() >= '0' && name.front() <= '9' && rest.empty()) {
    row = &kCommands[0];  // a number alone plays it
    rest = {name};
  }
  if (row == nullptr) return bad("unknown command '" + shown_word(name) + "' ('help' lists the commands)");
  const int given = static_cast<int>(rest.size());
  if (given < row->least || given > row->most) return bad("usage: " + std::string(row->usage));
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
  if (!refused && !asked && !saving)
    actions.insert(actions.begin(), Action{Action::Kind::Record, joined(words)});
  return actions;
}

Actions Session::too_long(std::size_t most) {
  ++line_number_;
  return bad("longer than " + std::to_string(most) + " bytes: a command line is at most that long");
}

Actions Session::bad(const std::string& what) {
  const std::string where = settings_.script ? "line " + std::to_string(line_number_) + ": " : "";
  Actions actions{error(where + what)};
  if (settings_.script) actions.push_back(end(2));
  return actions;
}

std::optional<int> Session::number(std::string_view word, int low, int high, const char* what,
                                   std::string& error) const {
  const std::optional<int> value = parse_number(word, low, high);
  if (!value)
    error = std::string(what) + " '" + shown_word(word) + "': not a number from " + std::to_string(low) +
            " to " + std::to_string(high);
  return value;
}

Actions Session::play(const Words& words) {
  std::vector<int> programs;
  if (words.front() == "all") {
    for (int p = settings_.first; p <= settings_.last; ++p)
      if (!current().is_dropped(p)) programs.push_back(p);
  } else {
    std::string error;
    const std::optional<int> program = number(words.front(), 0, kPrograms - 1, "program", error);
    if (!program) return bad(error);
    programs.push_back(*program);
  }
  return play_in_turn(programs, programs.size() > 1 ? kPlayAllPause : 0);
}

// Two programs side by side: slot A (the first parent unchanged after a
// pick) and N, or N and M.
Actions Session::compare(const Words& words) {
  std::vector<int> programs;
  if (words.size() == 1) programs.push_back(settings_.first);
  for (std::string_view word : words) {
    std::string error;
    const std::optional<int> program = number(word, 0, kPrograms - 1, "program", error);
    if (!program) return bad(error);
    programs.push_back(*program);
  }
  return play_in_turn(programs, kPlayAllPause);
}

// Each program's line, then its play, then the pause.
Actions Session::play_in_turn(const std::vector<int>& programs, int pause) {
  if (settings_.offline) return {warn("no MIDI port (--offline): nothing is played")};
  Actions actions;
  const bool changed = std::any_of(programs.begin(), programs.end(),
                                   [&](int p) { return is_candidate(p) || kept_.contains(p); });
  if (changed && holds_ == Holds::In)
    actions.push_back(warn("The instrument holds IN's programs ('restore'): 'send' sends it generation " +
                           std::to_string(current().number) + "."));
  if (changed && holds_ == Holds::Unknown)
    actions.push_back(warn("The instrument may not hold generation " + std::to_string(current().number) +
                           ": 'send' sends it."));
  for (int program : programs) {
    actions.push_back(say("playing " + std::to_string(program) + ": " + played_text(program)));
    Action action{Action::Kind::Play};
    action.program = program;
    action.audition = settings_.audition;
    action.pause = pause;
    actions.push_back(std::move(action));
  }
  return actions;
}

Actions Session::pick(const Words& words) {
  if (words.empty()) return pick_rest();
  std::vector<int> picked;
  for (std::string_view word : words) {
    std::string error;
    const std::optional<int> program = number(word, 0, kPrograms - 1, "program", error);
    if (!program) return bad(error);
    if (std::find(picked.begin(), picked.end(), *program) != picked.end())
      return bad("program " + std::to_string(*program) + " is picked twice");
    if (current().is_dropped(*program))
      return bad(std::to_string(*program) + " was dropped from generation " + std::to_string(current().number));
    picked.push_back(*program);
  }
  Breeding breeding;
  breeding.walks = current().bred.walks;
  const std::optional<Origin> first_origin = origin_of(picked.front());
  if (first_origin && first_origin->kind == Origin::Kind::Retype)
    breeding.walks[static_cast<std::size_t>(first_origin->effect)].settled = first_origin->type;
  adapt(picked.front());
  breeding.base = merge_base(picked);
  breeding.merges_third = breeding.base && picked.size() > 2 && varies_base(picked[2]);
  std::vector<Parent> parents;
  std::string source = "generation " + std::to_string(current().number) + "'s";
  for (int program : picked) {
    parents.push_back({std::to_string(program), copy_of(bank_[program])});
    source += (parents.size() == 1 ? " " : ", ") + label(program);
  }
  show_next(breed(next_number_++, false, std::move(parents), source, std::move(breeding)));
  return show_generation({});
}

// The program whose changes the first two picks join in a merge: the
// first parent of the generation shown, held unchanged in its slot A, when
// both picks are nudges or other children of it heard nearer than A. Both
// then vary A and each came nearer, so what each changed joins the other's
// (and a third pick's, when it varies A too).
std::optional<Session::Parent> Session::merge_base(const std::vector<int>& picked) const {
  const Generation& now = current();
  if (now.first || picked.size() < 2 || !varies_base(picked[0]) || !varies_base(picked[1])) return std::nullopt;
  return Parent{std::to_string(settings_.first), now.parents.front().program};
}

// Where a candidate came from; nothing for a program outside the candidates.
std::optional<Origin> Session::origin_of(int program) const {
  if (!is_candidate(program)) return std::nullopt;
  return current().origins[static_cast<std::size_t>(program - settings_.first)];
}

// Whether a pick is a candidate other than A, which holds the parent the
// candidates vary.
bool Session::varies_base(int picked) const {
  return is_candidate(picked) && picked != settings_.first;
}

// After drops: the next generation from every candidate not dropped, each
// in turn, as from several models; no best is known, so W stays.
Actions Session::pick_rest() {
  const Generation& now = current();
  if (now.dropped.empty())
    return bad("usage: pick P1 [P2 [P3]] ('pick' alone breeds from the candidates left after 'drop')");
  std::vector<Parent> parents;
  for (int p = settings_.first; p <= settings_.last; ++p)
    if (!now.is_dropped(p)) parents.push_back({std::to_string(p), copy_of(bank_[p])});
  std::vector<int> dropped = now.dropped;
  std::sort(dropped.begin(), dropped.end());
  const std::string source = "generation " + std::to_string(now.number) + " without " + listed(dropped);
  Breeding breeding;
  breeding.walks = now.bred.walks;
  show_next(breed(next_number_++, true, std::move(parents), source, std::move(breeding)));
  return show_generation({});
}

// Candidates left out of the next generation's parents, for 'pick' alone.
Actions Session::drop(const Words& words) {
  std::vector<int> dropping = current().dropped;
  for (std::string_view word : words) {
    std::string error;
    const std::optional<int> program = number(word, 0, kPrograms - 1, "program", error);
    if (!program) return bad(error);
    if (!is_candidate(*program))
      return bad(std::to_string(*program) + " is not a candidate: they are programs " +
                 std::to_string(settings_.first) + " to " + std::to_string(settings_.last));
    if (std::find(dropping.begin(), dropping.end(), *program) != dropping.end())
      return bad(std::to_string(*program) + " is dropped already");
    dropping.push_back(*program);
  }
  const int count = settings_.last - settings_.first + 1;
  const int rest = count - static_cast<int>(dropping.size());
  if (rest == 0) return bad("that drops every candidate: 'pick' alone breeds from those left");
  shown_.back().dropped = dropping;
  return {say("dropped " + listed(dropping) + ": 'pick' alone breeds from the " + std::to_string(rest) + " left")};
}

Actions Session::again(const Words&) {
  const Generation& now = current();
  show_next(breed(next_number_++, now.first, now.parents, now.source, now.bred));
  return show_generation({});
}

Actions Session::back(const Words&) {
  if (shown_.size() < 2 && current().number == 1)
    return bad("generation 1 is the first: there is none before it");
  if (shown_.size() < 2)
    return bad("generation " + std::to_string(current().number) + " is the oldest kept: 'back' goes " +
               std::to_string(kBackDepth) + " generations back at most");
  shown_.pop_back();
  strength_ = current().strength;
  return show_generation({say("back to generation " + std::to_string(current().number))});
}

void Session::show_next(Generation generation) {
  name_candidates(generation);
  shown_.push_back(std::move(generation));
  if (shown_.size() > kBackDepth + 1) shown_.erase(shown_.begin());
}

// Each candidate named as the one program of generate --nudge or cross
// --nudge with --names numbered names it: its parent's first seven
// characters (a cross's first parent's), a blank and its program. Only the
// name bytes change, so a candidate is still that run's program.
void Session::name_candidates(Generation& generation) const {
  if (!settings_.numbered) return;
  for (std::size_t slot = 0; slot < generation.candidates.size(); ++slot) {
    const Program& parent = generation.parents[static_cast<std::size_t>(generation.origins[slot].parent)].program;
    give_numbered_name(generation.candidates[slot], parent, settings_.first + static_cast<int>(slot));
  }
}

Actions Session::strength(const Words& words) {
  std::string error;
  const std::optional<int> value = number(words.front(), 1, kMaxStrength, "strength", error);
  if (!value) return bad(error);
  strength_ = *value;
  return {say("strength " + std::to_string(strength_) + " from the next generation on")};
}

Actions Session::list(const Words&) {
  Actions actions;
  const Generation& generation = current();
  actions.push_back(say("generation " + std::to_string(generation.number) + " from " + generation.source));
  for (std::size_t slot = 0; slot < generation.candidates.size(); ++slot) {
    const int program = settings_.first + static_cast<int>(slot);
    const Origin& origin = generation.origins[slot];
    const std::string seed = origin.seed < 0 ? "" : " (seed " + std::to_string(origin.seed) + ")";
    const char* dropped = generation.is_dropped(program) ? "  dropped" : "";
    actions.push_back(say(describe(program) + "  " + origin_text(origin) + seed + dropped));
  }
  for (const auto& [at, kept] : kept_) actions.push_back(say(describe(at) + "  kept: " + kept.from));
  return actions;
}

Actions Session::keep(const Words& words) {
  std::string error;
  const std::optional<int> from = number(words[0], 0, kPrograms - 1, "program", error);
  if (!from) return bad(error);
  const std::optional<int> at = number(words[1], 0, kPrograms - 1, "program", error);
  if (!at) return bad(error);
  if (!is_candidate(*from))
    return bad(std::to_string(*from) + " is not a candidate: they are programs " +
               std::to_string(settings_.first) + " to " + std::to_string(settings_.last));
  if (is_candidate(*at))
    return bad(std::to_string(*at) + " is a candidate's program: keep it outside " +
               std::to_string(settings_.first) + " to " + std::to_string(settings_.last));
  if (is_model(*at)) return bad(std::to_string(*at) + " is the model: keep it elsewhere");
  // The name typed (its words joined by one blank), or the model's.
  const std::optional<std::string> name =
      words.size() > 2 ? std::optional<std::string>(joined(Words(words.begin() + 2, words.end()))) : std::nullopt;
  if (name)
    if (const std::optional<std::string> why = name_error(*name))
      return bad("the name '" + shown_word(*name) + "': " + *why);
  const std::string replaced = kept_.contains(*at) ? "the program kept there from " + kept_.at(*at).from
                                                   : describe(*at) + " of " + settings_.in;
  put_program(bank_, *at, copy_of(bank_[*from]));
  if (name)
    rename_program(bank_, *at, *name);
  else
    std::memcpy(bank_[*at], model_.data(), kNameBytes);
  kept_[*at] = {copy_of(bank_[*at]),
                std::to_string(*from) + " of generation " + std::to_string(current().number)};
  rebuild_bank();
  return {say("kept " + std::to_string(*from) + " as program " + std::to_string(*at) + " '" +
              shown_name(program_name(*at)) + "', in place of " + replaced + " (on the instrument with the next send)")};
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
  if (words.empty() && out_written_) {
    Actions actions{error(settings_.out + ": written by an earlier save; '" + command + " FILE' writes another file")};
    if (settings_.script) actions.push_back(end(1));
    return actions;
  }
  if (!words.empty() && words.front() == "-")
    return bad("save writes a file: name one ('./-' for a file named -)");
  pending_write_ = words.empty() ? settings_.out : std::string(words.front());
  pending_kind_ = kind;
  Action write{Action::Kind::Write, pending_write_};
  write.image = kind == SaveKind::All ? image() : kept_image();
  return {std::move(write)};
}

Actions Session::show(const Words& words) {
  std::string error;
  const std::optional<int> program = number(words.front(), 0, kPrograms - 1, "program", error);
  if (!program) return bad(error);
  Actions actions;
  for (std::string& text : show_lines(*program, bank_[*program]))
    actions.push_back(say_as_is(std::move(text)));
  return actions;
}

Actions Session::diff(const Words& words) {
  std::string error;
  const std::optional<int> program = number(words.front(), 0, kPrograms - 1, "program", error);
  if (!program) return bad(error);
  Actions actions;
  for (std::string& text : diff_value_lines(*program, model_, bank_[*program]))
    actions.push_back(say_as_is(std::move(text)));
  if (actions.empty()) actions.push_back(say(std::to_string(*program) + " is the same as the model"));
  return actions;
}

Actions Session::help(const Words&) {
  std::size_t longest = 0;
  for (const CommandRow& row : kCommands) longest = std::max(longest, std::string_view(row.usage).size());
  Actions actions;
  for (const CommandRow& row : kCommands) {
    Action line = say(row.what);
    line.label = row.usage;
    line.column = static_cast<int>(longest) + 2;  // two blanks after the longest usage
    actions.push_back(std::move(line));
  }
  return actions;
}

Actions Session::quit(const Words&) {
  if (quit_asked_) return {end(0)};  // said just now
  Actions actions;
  const std::vector<std::string> lines = unsaved();
  for (const std::string& line : lines) actions.push_back(warn(line));
  if (!lines.empty() && !settings_.script && !quit_asked_) {
    quit_asked_ = true;
    const bool kept_unsaved = !kept_.empty() && saved_kept_ != kept_image();
    actions.push_back(warn(kept_unsaved ? "Type quit again to end without saving." : "Type quit again to end."));
    return actions;
  }
  actions.push_back(end(0));
  return actions;
}

Actions Session::finish() {
  Actions actions;
  for (const std::string& line : unsaved()) actions.push_back(warn(line));
  actions.push_back(end(0));
  return actions;
}

Actions Session::sent(bool whole) {
  if (whole) {
    holds_ = sending_in_ ? Holds::In : Holds::Current;
    instrument_ = sending_in_ ? Instrument::Own : Instrument::Candidates;
    return {};
  }
  holds_ = Holds::Unknown;
  instrument_ = Instrument::Cut;
  Actions actions{
      warn("The instrument may not hold " +
           (sending_in_ ? settings_.in + "'s programs" : "generation " + std::to_string(current().number)) +
           ": 'send' or 'restore' tries again.")};
  if (settings_.script) actions.push_back(end(1));
  return actions;
}

Actions Session::played(bool whole) {
  if (whole || !settings_.script) return {};
  return {end(1)};
}

Actions Session::written(Written outcome) {
  const std::string path = pending_write_;
  const bool all = pending_kind_ == SaveKind::All;
  const std::string command = all ? "save all" : "save";
  if (outcome == Written::Done) {
    saved_kept_ = kept_image();
    if (path == settings_.out) out_written_ = true;
    // A save to another file is a comment in the record: a replay would
    // find the file there.
    const std::string line = path == settings_.out ? command : "# " + command + " " + path;
    const std::string what =
        all ? "saved generation " + std::to_string(current().number) + (kept_.empty() ? "" : " and the programs kept") +
                  " to " + shown_name(path)
        : kept_.empty() ? "saved " + shown_name(path) + ": no program kept, every one as in " + settings_.in
                        : "saved " + shown_name(path) + " with " + kept_list() + " kept";
    return {Action{Action::Kind::Record, line}, say(what)};
  }
  Actions actions;
  if (outcome == Written::Exists) actions.push_back(warn("'" + command + " FILE' writes the bank to another new file."));
  if (settings_.script) actions.push_back(end(1));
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
  if (!kept_.empty() && saved_kept_ != kept_image())
    lines.push_back("Not saved: " + kept_list() + " kept; '" + (out_written_ ? "save FILE" : "save") +
                    "' writes " + settings_.in + " with " + (kept_.size() == 1 ? "it" : "them") +
                    (out_written_ ? " to a new file." : " to " + settings_.out + "."));
  const std::string range = std::to_string(settings_.first) + " to " + std::to_string(settings_.last);
  if (instrument_ == Instrument::Candidates)
    lines.push_back("The instrument holds candidates in programs " + range +
                    ": 'restore' gives it its own programs back.");
  if (instrument_ == Instrument::Cut)
    lines.push_back("A send was cut short: the instrument may hold a cut message; 'restore' gives it its own "
                    "programs back.");
  return lines;
}

}  // namespace evolve
