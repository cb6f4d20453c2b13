// The plan of a generation: which candidates, made from what. Generation 1
// is drawn near the model (or holds the models, then sounds drawn near
// each); after an answer, the first slot holds the best so far, the second
// the likeliest sound, then (for a listener the model takes to hear fine
// differences) retypes of one or the other by turns, and the
// rest sounds drawn from the model, some whole,
// some taking only a share of their genes from a draw and the rest from the
// likeliest. When the best so far was picked again, alone, the drawn
// sounds were heard no nearer: the next generation scans an effect's types
// instead, every slot after the likeliest a retype of the best so far.
// Every candidate differs from the models and from the others.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "evolve/model.h"
#include "timbrale/bank.h"

namespace evolve {

struct Origin {
  enum class Kind {
    Model,      // a model itself (generation 1 of --models)
    NearModel,  // drawn near a model, a share of its genes
    Best,       // the best so far, as it was heard
    Likeliest,  // the sound the model finds likeliest
    Drawn,      // the likeliest with a share of its genes from a draw of the model
    Retype,     // the likeliest or the best so far with one effect of another type, at plain settings
  };
  enum class Base { Likeliest, Best };
  Kind kind = Kind::Drawn;
  int share = 1;       // NearModel, Drawn: each free gene drawn with the chance 1 / share
  int model = -1;      // Model, NearModel: the model's program
  std::string from{};  // Best: "86 of generation 2"
  int effect = -1;     // Retype: the effect (0 or 1), its new type and where its parameters are
  int type = -1;
  RetypeSettings settings = RetypeSettings::Middle;
  Base base = Base::Likeliest;  // Retype: the sound retyped
};

// How far each effect's retypes have walked through the types.
using Walks = std::array<int, kEffects>;
// How many steps of an effect's walk its scans take: every type the
// generator draws but the own, at each of the settings in turn.
int scan_steps();

// A slot of the plan.
struct Candidate {
  Origin origin;
  Program program;
  bool alike = false;  // no different one could be drawn: it equals the model or another
};

// What a plan is made from.
struct Makings {
  std::vector<int> models{};       // the model's program, or the models'
  std::vector<Program> centres{};  // their programs, in that order
  const Model* model = nullptr;
  double reach = 1;  // how far the draws reach from the likeliest: 1 as drawn
  Walks walks{};     // each effect's walk through the types, as it stands
  // How the answer's first pick was made, when it was a candidate: it
  // says whether the drawn sounds were heard nearer than the best so far,
  // and whether a retype found its effect's type.
  std::optional<Origin> picked{};
};

// Generation 1: with one model, `count` sounds drawn near it; with several,
// first the models themselves (as many as there are slots), then sounds
// near each in turn.
std::vector<Candidate> plan_first(const Makings& makings, int count, Engine& engine);
// A generation after an answer: the best so far first (`best`, from
// "86 of generation 2"), then the likeliest, then retypes and draws, or
// a scan. The walks go on as far as its retypes took them; a retype
// picked first ends its effect's scans.
std::vector<Candidate> plan_next(Makings& makings, const Program& best, const std::string& from, int count,
                                 Engine& engine);

// How a candidate was made, in words: "the best so far (86 of generation
// 2)", "the likeliest sound", "a likely sound", "the likeliest with 1 gene
// in 4 drawn", "the likeliest, effect 2 as type 7", "the best so far,
// effect 1 as type 3", "near model 3, all genes drawn", "model 3 itself".
std::string origin_text(const Origin& origin);
// The words of retypes side by side, of one sound, effect and settings:
// "the best so far, effect 1 as types 0-5, 9 and 24-26".
std::string retypes_text(const std::vector<Origin>& retypes);
// Whether two origins are retypes that retypes_text says together.
bool retype_alike(const Origin& a, const Origin& b);

}  // namespace evolve
