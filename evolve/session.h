// An evolving session: a hill-climb over a range of the bank's programs.
// The candidates of a generation take programs first to last; the user
// auditions them on the instrument and picks the best, and the next
// generation is bred from those. The session holds the generations, their
// parents, the programs kept and the seed chain; it takes one command line
// at a time and says what is to be done as actions. It does no I/O of its
// own: a face sends, plays, prints and writes, and tells the session how a
// send or a write went.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evolve/breed.h"
#include "timbrale/bank.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"

namespace evolve {

using Image = std::vector<std::uint8_t>;  // a whole dump, kDumpBytes long

constexpr int kDefaultFirst = 84;
constexpr int kDefaultLast = 99;
constexpr int kDefaultStrength = 50;  // where the climb starts: W, nudges of 12 to 100
constexpr int kDefaultVelocity = 100;
constexpr int kDefaultLength = 1000;  // milliseconds
constexpr int kPlayAllPause = 500;    // milliseconds of silence between candidates in `play all`
// The generations `back` can return to: about 3 KB each are kept, so that
// a long session holds a bounded few hundred kilobytes.
constexpr std::size_t kBackDepth = 100;

// How a program is auditioned: its program change, and a note if one is set.
constexpr std::size_t kMostNotes = 8;  // in a chord
struct Audition {
  int channel = 1;         // 1 to 16
  std::vector<int> notes;  // a chord of keys 0 to 127; none: the program change only
  int velocity = kDefaultVelocity;
  int length = kDefaultLength;  // milliseconds the note is held (or, without one, the program stays)
};

struct Settings {
  int model = 0;
  // --models: generation 1 holds these programs of IN themselves, the first
  // of them the model; none: the model alone.
  std::vector<int> models;
  int first = kDefaultFirst;
  int last = kDefaultLast;
  int strength = kDefaultStrength;
  GeneSet keep;  // genes that keep their parent's values
  std::vector<Program> sources;  // the programs nudges draw new effects from (none: the generator)
  std::uint64_t seed = 0;
  bool numbered = true;  // candidates named as generate --names numbered names them, or the model's name
  bool offline = false;  // no port: nothing is sent or played
  bool script = false;   // the commands come from a script: a bad line ends the session
  Audition audition;
  std::string in;  // the names of IN and OUT, for the lines that speak of them
  std::string out;
};

// What the face is to do, in order.
struct Action {
  enum class Kind {
    Say,     // text: a line of results, for standard output
    Warn,    // text: a warning or a notice, for standard error
    Error,   // text: what was refused, for standard error after the program's name
    Send,    // image: send it whole; text: what it is ("generation 2"); then call sent()
    Play,    // program, audition, pause: a program change, the note, then a pause
    Write,   // image to the new file text; then call written()
    Record,  // text: the command line for the log
    End,     // status: end the session
  };
  explicit Action(Kind what, std::string words = {}) : kind(what), text(std::move(words)) {}
  Kind kind;
  std::string text;
  // Say and Warn lines are broken between words to the face's width; a
  // program's values (show, diff) are printed as they are, and a row of two
  // columns (help) has its label on the left and its text from column on,
  // carried on under itself.
  bool as_is = false;
  std::string label;
  int column = 0;
  Image image;
  int program = 0;
  Audition audition;
  int pause = 0;  // milliseconds after the program's turn
  int status = 0;
};
using Actions = std::vector<Action>;

// Where a candidate came from.
struct Origin {
  // Unchanged: a parent as it was; Mutation: a nudge of it at the strength
  // (generate --nudge); Cross: a cross of two parents, nudged (cross
  // --nudge); Merge: the second parent's changes from `base` joined to the
  // first's, and the third's with a third (cross --merge, --third); a
  // nudged merge, that merge nudged at the strength (cross --merge
  // --nudge); Blend: halfway between the two (cross --blend); Retype: the
  // first parent with one effect of another type at plain settings
  // (generate --retype, --settings).
  enum class Kind { Unchanged, Mutation, Cross, Merge, NudgedMerge, Blend, Retype };
  Kind kind = Kind::Mutation;
  std::string parents;  // "86", "86x90", "86+90", "86+90+91", "model 3"
  int parent = 0;       // the parent's place among the picks (0 for the first)
  int mate = -1;        // a cross's, merge's or blend's other parent's place
  bool third = false;   // a merge's: the third parent's changes join too
  std::string base{};   // a merge's: the program the parents vary, "84"
  int effect = -1;      // a retype's effect gene (0 or 1), its new type and where its parameters are
  int type = -1;
  RetypeSettings settings = RetypeSettings::Middle;
  int strength = 0;
  int seed = -1;  // the draw's seed, as generate's or cross's --seed; -1 when unchanged
};

// Why settings cannot make a session (the range, the model among the
// candidates, every gene kept); empty when they can.
std::string check(const Settings& settings);

// How a write of the bank went, as the face saw it.
enum class Written { Done, Exists, Failed };

class Session {
 public:
  // in_image is IN as read and checked (it can be sent); in_bank its programs.
  Session(const Settings& settings, const Image& in_image, const Bank& in_bank);

  // The first generation, sent, with the notice that the instrument's
  // programs first to last are replaced while evolving.
  Actions start();
  // One command line.
  Actions command(std::string_view line);
  // A line longer than most bytes, refused as a bad line.
  Actions too_long(std::size_t most);
  // The end of the input: what is unsaved, then the end.
  Actions finish();
  // After a Send: whether the whole dump reached the port.
  Actions sent(bool whole);
  // After a Play: whether the port took it.
  Actions played(bool whole);
  // After a Write: how it went (a failure's line is the face's).
  Actions written(Written outcome);

  // For the tests and the benchmark.
  const Bank& bank() const { return bank_; }
  int generation() const;
  const std::vector<Origin>& origins() const;
  Image image() const;

 private:
  struct Parent {
    std::string label;  // "86", "model 3", "10"
    Program program;
  };
  // How far an effect's retypes have walked through the types, and the type
  // a picked retype gave it: while the first parent keeps that type, the
  // retypes leave the effect, since a retype picked first was heard nearer.
  struct Walk {
    int tried = 0;
    int settled = -1;
  };
  // What a generation is bred with besides its parents.
  struct Breeding {
    bool holds_parents = false;  // its first slots hold the parents themselves (generation 1 of --models)
    // What the first two parents both vary, when both are candidates heard
    // nearer than it: their changes from it can be joined (a merge), and
    // the third's when it is such a candidate too.
    std::optional<Parent> base{};
    bool merges_third = false;
    std::array<Walk, 2> walks{};  // each effect's walk through the types
  };
  struct Generation {
    int number = 0;
    bool first = false;  // bred from the model alone: no slot holds a parent unchanged
    int strength = 0;    // W as it was bred
    std::vector<Parent> parents;
    std::string source;  // where the parents came from, for the generation's line
    std::vector<Program> candidates;
    std::vector<Origin> origins;
    std::vector<int> alike;  // programs drawn in vain: equal to the model, a parent or another candidate
    std::vector<int> dropped;  // candidates left out of the next generation's parents
    Breeding bred;  // how it was bred, its walks as they stand after its retypes
    bool is_dropped(int program) const {
      return std::find(dropped.begin(), dropped.end(), program) != dropped.end();
    }
  };
  struct Kept {
    Program program;
    std::string from;  // "86 of generation 2"
  };
  enum class Holds { Unknown, Current, In };
  // What the instrument holds in the candidates' programs, as far as the
  // sends that reached it say.
  enum class Instrument { Own, Candidates, Cut };
  // Which bank a save writes: IN with the programs kept, or the bank as it stands.
  enum class SaveKind { Kept, All };

  // Session commands: the words after the command's name.
  using Words = std::vector<std::string_view>;
  Actions play(const Words& words);
  Actions pick(const Words& words);
  Actions drop(const Words& words);
  Actions pick_rest();
  Actions again(const Words& words);
  Actions back(const Words& words);
  Actions strength(const Words& words);
  Actions list(const Words& words);
  Actions keep(const Words& words);
  Actions send(const Words& words);
  Actions restore(const Words& words);
  Actions save(const Words& words);
  Actions save_all(const Words& words);
  Actions compare(const Words& words);
  Actions show(const Words& words);
  Actions diff(const Words& words);
  Actions help(const Words& words);
  Actions quit(const Words& words);
  struct CommandRow {
    const char* name;  // one word, or two ("save all")
    Actions (Session::*run)(const Words&);
    int least;  // words it takes
    int most;
    const char* usage;
    const char* what;
  };
  static const CommandRow kCommands[];

  // The new current generation; the oldest beyond kBackDepth is dropped.
  void show_next(Generation generation);
  void name_candidates(Generation& generation) const;
  Actions write(const Words& words, SaveKind kind);
  Actions play_in_turn(const std::vector<int>& programs, int pause);
  Image kept_image() const;
  std::string kept_list() const;
  Generation breed(int number, bool first, std::vector<Parent> parents, std::string source,
                   Breeding breeding);
  bool is_model(int program) const;
  std::optional<Parent> merge_base(const std::vector<int>& picked) const;
  bool varies_base(int picked) const;
  std::optional<Origin> origin_of(int program) const;
  void retype(const Generation& generation, Origin& origin, Walk& walk) const;
  Program draw(Generation& generation, std::size_t slot, Origin& origin);
  int rung_strength(int percent) const;
  void adapt(int first_pick);
  bool differs(const Generation& generation, std::size_t slot, const Program& candidate) const;
  bool differs_from_earlier(const Generation& generation, std::size_t slot, const Program& candidate) const;
  Actions show_generation(Actions actions);
  void rebuild_bank();
  std::string generation_line() const;
  std::string program_name(int program) const;
  std::string describe(int program) const;
  std::string label(int program) const;
  std::string played_text(int program) const;
  std::vector<std::string> unsaved() const;
  Actions bad(const std::string& what);
  std::optional<int> number(std::string_view word, int low, int high, const char* what,
                            std::string& error) const;
  bool is_candidate(int program) const { return program >= settings_.first && program <= settings_.last; }
  const Generation& current() const { return shown_.back(); }

  Settings settings_;
  Image in_image_;
  Bank in_bank_;
  Program model_;
  Bank bank_;
  Engine seeds_;  // the session's seed chain: every draw's seed comes from it
  int strength_;
  int next_number_ = 1;
  int line_number_ = 0;
  std::vector<Generation> shown_;  // the generations shown, the current last; back drops it
  std::map<int, Kept> kept_;
  std::optional<Image> saved_kept_;  // IN with the programs kept as they were at the last save
  bool out_written_ = false;
  Holds holds_ = Holds::Unknown;
  Instrument instrument_ = Instrument::Own;
  bool sending_in_ = false;       // the send under way is IN's
  bool quit_asked_ = false;
  std::string pending_write_;
  SaveKind pending_kind_ = SaveKind::Kept;
};

}  // namespace evolve
