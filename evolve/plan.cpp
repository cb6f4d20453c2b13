#include "evolve/plan.h"

#include <algorithm>
#include <iterator>

#include "evolve/maths.h"
#include "timbrale/text_lines.h"

namespace evolve {

namespace {

// The shares of the drawn candidates, in blocks of neighbouring slots: each
// gene from a draw with the chance 1, 1/2, 1/4 or 1/8, the rest the
// likeliest's (or the model's), so that a generation holds sounds all over
// what the model holds likely and sounds a few genes from its best guess.
constexpr int kShares[] = {1, 2, 4, 8};
// The noise scale (of log distance) from which every draw is whole.
constexpr double kWholeNoise = 0.1;
// Retypes: the likeliest with one free effect of another type, at plain
// settings, in this many slots, the effects by turns. A type costs as much
// wrong as right with random settings, so only a new type heard at plain
// settings tells the right one. Every other generation retypes the best so
// far instead: the sound heard best is where a right type is heard nearer,
// before the model has learned it. Only for a listener the model takes to
// hear fine differences (a noise below kWholeNoise): one who misjudges
// hears a right type at plain settings, a little nearer, no nearer than a
// wrong one, and the slots find more as draws.
constexpr int kRetypeSlots = 2;
constexpr RetypeSettings kWalkSettings[] = {RetypeSettings::Middle, RetypeSettings::LowFirst,
                                            RetypeSettings::HighFirst};
// A scan: when the best so far was picked first again, every slot after
// the likeliest holds a retype of the best so far, all of one effect, each
// of another type. Only the type differs from the best so far, so a
// listener who hears the right type nearer picks it, however far the
// tones still are; one who hears none nearer has told that many types
// wrong at once. The effect scanned is the one whose walk is shortest,
// until it has walked scan_steps(), or until a retype of it was picked
// first: its type is found. Like the retypes, only for a listener who
// hears fine differences, and only after an answer of one pick: a ranking
// of more says how near the retypes it does not put first were heard.
// Draws of one candidate before one equal to another is kept and said.
constexpr int kMaxDraws = 200;

bool same_sound(const Program& a, const Program& b) {
  return std::equal(a.begin() + kNameBytes, a.end(), b.begin() + kNameBytes);
}

// Whether program differs from the models and the candidates planned so far.
bool differs(const Program& program, const Makings& makings, const std::vector<Candidate>& planned) {
  for (const Program& centre : makings.centres)
    if (same_sound(program, centre)) return false;
  return std::none_of(planned.begin(), planned.end(),
                      [&](const Candidate& c) { return same_sound(program, c.program); });
}

// The shares of a generation's drawn candidates: the finer ones only for
// a listener the model takes to hear small differences, one share finer
// for each halving of the noise below kWholeNoise. For one who misjudges,
// a few genes changed are not heard apart from the likeliest: every draw
// whole.
int share_of(int at, int slots, const Model& model) {
  int finest = 0;
  for (double scale = model.noise().scale; scale * 2 <= kWholeNoise * 1.0001 && finest < 3; scale *= 2)
    ++finest;
  const std::size_t kinds = static_cast<std::size_t>(finest) + 1;
  return kShares[static_cast<std::size_t>(at) * kinds / static_cast<std::size_t>(std::max(1, slots))];
}

// Generation 1's shares: all four.
int share_of(int at, int slots) {
  return kShares[static_cast<std::size_t>(at) * std::size(kShares) /
                 static_cast<std::size_t>(std::max(1, slots))];
}

bool chance(Engine& engine, int share) {
  return share <= 1 || engine.below(static_cast<std::uint32_t>(share)) == 0;
}

// base with each free gene taken from drawn with the chance 1 / share, a
// tone reaching as far from base's value as the reach says.
Sound mixed(const Sound& base, const Sound& drawn, const Model& model, int share, double reach,
            Engine& engine) {
  Sound sound = base;
  sound.centre = drawn.centre;
  for (int g = 0; g < kGenes; ++g) {
    if (!model.free(g) || !chance(engine, share)) continue;
    if (g < kEffects) {
      // An effect is taken whole or not: below a reach of 1, by that chance.
      if (reach < 1 && static_cast<double>(engine.next() >> 11) * 0x1.0p-53 >= reach) continue;
      const std::size_t e = static_cast<std::size_t>(g);
      sound.type[e] = drawn.type[e];
      sound.parameters[e] = drawn.parameters[e];
      continue;
    }
    const std::size_t t = static_cast<std::size_t>(g - kEffects);
    const double to = base.tone[t] + reach * (drawn.tone[t] - base.tone[t]);
    sound.tone[t] = static_cast<std::uint8_t>(std::clamp<long>(rounded(to), 0, kToneValues - 1));
  }
  return sound;
}

// One free gene of sound anew, from the prior or anywhere the generator
// draws: the last resorts of a candidate that would equal another.
void redraw_one(Sound& sound, const Model& model, Model::Reach reach, Engine& engine) {
  std::vector<int> free;
  for (int g = 0; g < kGenes; ++g)
    if (model.free(g)) free.push_back(g);
  if (free.empty()) return;
  model.redraw(sound, free[engine.below(static_cast<std::uint32_t>(free.size()))], reach, engine);
}

// Plans a candidate: made by make until it differs, then with a gene
// more drawn from the prior, at last with genes drawn anywhere, one more
// each try, so that a few free genes still give candidates that all
// differ; said alike when nothing differs.
template <class Make>
void plan(Origin origin, Make make, const Makings& makings, std::vector<Candidate>& planned, Engine& engine) {
  Sound sound = make();
  for (int tries = 0; tries < kMaxDraws; ++tries) {
    const Program program = program_of(sound, makings.centres[static_cast<std::size_t>(sound.centre)]);
    if (differs(program, makings, planned)) {
      planned.push_back({origin, program});
      return;
    }
    if (tries < kMaxDraws / 2) {
      sound = make();
      if (tries >= kMaxDraws / 4) redraw_one(sound, *makings.model, Model::Reach::Near, engine);
    } else {
      redraw_one(sound, *makings.model, Model::Reach::Anywhere, engine);
    }
  }
  // At last every value of each free tone in turn, so that nothing is said
  // alike while a different candidate is there to be had.
  for (int t = 0; t < kTones; ++t) {
    if (!makings.model->free(t + kEffects)) continue;
    Sound other = sound;
    for (int v = 0; v < kToneValues; ++v) {
      other.tone[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(v);
      const Program program = program_of(other, makings.centres[static_cast<std::size_t>(other.centre)]);
      if (differs(program, makings, planned)) {
        planned.push_back({origin, program});
        return;
      }
    }
  }
  planned.push_back(
      {origin, program_of(sound, makings.centres[static_cast<std::size_t>(sound.centre)]), true});
}

}  // namespace

std::vector<Candidate> plan_first(const Makings& makings, int count, Engine& engine) {
  std::vector<Candidate> planned;
  const Model& model = *makings.model;
  const int models = static_cast<int>(makings.models.size());
  const int held = models > 1 ? std::min(models, count) : 0;
  for (int slot = 0; slot < held; ++slot) {
    const Program& itself = makings.centres[static_cast<std::size_t>(slot)];
    planned.push_back({{.kind = Origin::Kind::Model, .model = makings.models[static_cast<std::size_t>(slot)]},
                       itself,
                       !differs(itself, {.centres = {}}, planned)});
  }
  for (int slot = held; slot < count; ++slot) {
    const int centre = (slot - held) % models;
    const int share = share_of((slot - held) / models * models, count - held);
    const Origin origin{.kind = Origin::Kind::NearModel,
                        .share = share,
                        .model = makings.models[static_cast<std::size_t>(centre)]};
    plan(
        origin,
        [&] {
          Sound sound = sound_of(makings.centres[static_cast<std::size_t>(centre)]);
          sound.centre = centre;
          const Sound near = sound;
          for (int g = 0; g < kGenes; ++g)
            if (model.free(g) && chance(engine, share)) model.redraw(sound, g, Model::Reach::Near, engine);
          if (same_genes(sound, near)) redraw_one(sound, model, Model::Reach::Near, engine);
          return sound;
        },
        makings, planned, engine);
  }
  return planned;
}

// The next step of an effect's walk: the types the generator draws but
// the own type of the sound retyped, in turn, each walk through them at the next
// settings: a type is heard at plain settings, then by turns low and high,
// since the right type can be heard no nearer at its middle.
Origin next_retype(Walks& walks, int effect, int own, Origin::Base base) {
  std::vector<int> types;
  for (int t = 0; t < kEffectTypes; ++t)
    if (!is_model_only_type(t) && t != own) types.push_back(t);
  const std::size_t at = static_cast<std::size_t>(walks[static_cast<std::size_t>(effect)]++);
  return {.kind = Origin::Kind::Retype,
          .effect = effect,
          .type = types[at % types.size()],
          .settings = kWalkSettings[(at / types.size()) % std::size(kWalkSettings)],
          .base = base};
}

int scan_steps() {
  int types = 0;
  for (int t = 0; t < kEffectTypes; ++t) types += !is_model_only_type(t);
  return (types - 1) * static_cast<int>(std::size(kWalkSettings));
}

namespace {

// The free effect a scan walks: the one whose walk is shortest, of those
// whose scans are not over; -1 when none is left.
int scanned_effect(const Walks& walks, const std::vector<int>& effects) {
  int scanned = -1;
  for (int e : effects) {
    const int walk = walks[static_cast<std::size_t>(e)];
    if (walk < scan_steps() && (scanned < 0 || walk < walks[static_cast<std::size_t>(scanned)])) scanned = e;
  }
  return scanned;
}

// The retypes after an answer: none for a listener heard to misjudge; a
// scan of one effect after the best so far was picked again, alone; else
// kRetypeSlots of them, the free effects by turns. A retype picked first
// ends its effect's scans.
void plan_retypes(Makings& makings, const Program& best, const Program& likeliest, int count,
                  std::vector<Candidate>& planned) {
  const Model& model = *makings.model;
  std::vector<int> effects;
  for (int e = 0; e < kEffects; ++e)
    if (model.free(e)) effects.push_back(e);
  const std::optional<Origin>& picked = makings.picked;
  if (picked && picked->kind == Origin::Kind::Retype) {
    int& walk = makings.walks[static_cast<std::size_t>(picked->effect)];
    walk = std::max(walk, scan_steps());
  }
  const int scanned = scanned_effect(makings.walks, effects);
  const bool sharp = model.noise().scale < kWholeNoise;
  const bool scan =
      sharp && picked && picked->kind == Origin::Kind::Best && model.last_picks() == 1 && scanned >= 0;
  const int retypes = effects.empty() || !sharp ? 0
                      : scan                    ? count - static_cast<int>(planned.size())
                             : std::clamp(std::min(kRetypeSlots, (count - 2) / 3), 0, count - 2);
  for (int turn = 0; turn < retypes; ++turn) {
    const int effect = scan ? scanned : effects[static_cast<std::size_t>(turn) % effects.size()];
    const Origin::Base base =
        scan || model.rankings() % 2 == 1 ? Origin::Base::Best : Origin::Base::Likeliest;
    const Program& retyping = base == Origin::Base::Best ? best : likeliest;
    const Origin origin =
        next_retype(makings.walks, effect, sound_of(retyping).type[static_cast<std::size_t>(effect)], base);
    GeneSet keep = model.keep();
    keep.set(static_cast<std::size_t>(1 - effect));
    const Program program = retyped(retyping, origin.type, keep, origin.settings);
    if (differs(program, makings, planned)) planned.push_back({origin, program});
  }
}

}  // namespace

std::vector<Candidate> plan_next(Makings& makings, const Program& best, const std::string& from, int count,
                                 Engine& engine) {
  std::vector<Candidate> planned;
  const Model& model = *makings.model;
  const double reach = makings.reach;
  planned.push_back({{.kind = Origin::Kind::Best, .from = from}, best});
  const Sound likeliest = model.likeliest();
  const Program likeliest_program =
      program_of(likeliest, makings.centres[static_cast<std::size_t>(likeliest.centre)]);
  // The likeliest in its slot, unless it is the best so far (or a model):
  // then a likely sound takes the slot.
  if (count > 1 && differs(likeliest_program, makings, planned))
    planned.push_back({{.kind = Origin::Kind::Likeliest}, likeliest_program});
  else if (count > 1)
    plan(
        {.kind = Origin::Kind::Drawn},
        [&] { return mixed(likeliest, model.draw(engine), model, 1, reach, engine); }, makings, planned,
        engine);
  plan_retypes(makings, best, likeliest_program, count, planned);
  const int drawn_first = static_cast<int>(planned.size());
  for (int slot = drawn_first; slot < count; ++slot) {
    const int share = share_of(slot - drawn_first, count - drawn_first, model);
    plan(
        {.kind = Origin::Kind::Drawn, .share = share},
        [&] { return mixed(likeliest, model.draw(engine), model, share, reach, engine); }, makings, planned,
        engine);
  }
  return planned;
}

namespace {

std::string base_text(const Origin& origin) {
  return origin.base == Origin::Base::Best ? "the best so far" : "the likeliest";
}

std::string settings_text(RetypeSettings settings) {
  return settings == RetypeSettings::Middle     ? ""
         : settings == RetypeSettings::LowFirst ? ", low first"
                                                : ", high first";
}

}  // namespace

bool retype_alike(const Origin& a, const Origin& b) {
  return a.kind == Origin::Kind::Retype && b.kind == Origin::Kind::Retype && a.base == b.base &&
         a.effect == b.effect && a.settings == b.settings;
}

std::string retypes_text(const std::vector<Origin>& retypes) {
  if (retypes.size() == 1) return origin_text(retypes.front());
  std::vector<int> types;
  for (const Origin& origin : retypes) types.push_back(origin.type);
  std::sort(types.begin(), types.end());
  // Runs of types side by side: "0-5" is every type from 0 to 5.
  std::vector<std::string> runs;
  for (std::size_t from = 0; from < types.size();) {
    std::size_t to = from;
    while (to + 1 < types.size() && types[to + 1] == types[to] + 1) ++to;
    runs.push_back(to == from ? std::to_string(types[from])
                              : std::to_string(types[from]) + "-" + std::to_string(types[to]));
    from = to + 1;
  }
  const Origin& first = retypes.front();
  return base_text(first) + ", effect " + (first.effect == 0 ? "1" : "2") + " as types " + listed_text(runs) +
         settings_text(first.settings);
}

std::string origin_text(const Origin& origin) {
  const std::string drawn =
      origin.share == 1 ? "all genes drawn" : "1 gene in " + std::to_string(origin.share) + " drawn";
  switch (origin.kind) {
    case Origin::Kind::Model:
      return "model " + std::to_string(origin.model) + " itself";
    case Origin::Kind::NearModel:
      return "near model " + std::to_string(origin.model) + ", " + drawn;
    case Origin::Kind::Best:
      return "the best so far (" + origin.from + ")";
    case Origin::Kind::Likeliest:
      return "the likeliest sound";
    case Origin::Kind::Drawn:
      return origin.share == 1 ? "a likely sound" : "the likeliest with " + drawn;
    case Origin::Kind::Retype:
      return base_text(origin) + ", effect " + (origin.effect == 0 ? "1" : "2") + " as type " +
             std::to_string(origin.type) + settings_text(origin.settings);
  }
  return "";
}

}  // namespace evolve
