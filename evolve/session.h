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
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "evolve/model.h"
#include "evolve/plan.h"
#include "timbrale/bank.h"
#include "timbrale/fault.h"
#include "timbrale/genes.h"
#include "timbrale/variation.h"

namespace evolve {

using Image = std::vector<std::uint8_t>;  // a whole dump, kDumpBytes long

constexpr int kDefaultFirst = 84;
constexpr int kDefaultLast = 99;
constexpr int kDefaultStrength = 50;  // how far from the model generation 1 and the prior reach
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
  GeneSet keep;                  // genes that keep their parent's values
  std::vector<Program> sources;  // the programs nudges draw new effects from (none: the generator)
  std::uint64_t seed = 0;
  bool numbered = true;  // candidates named as generate --names numbered names them, or the model's name
  bool offline = false;  // no port: nothing is sent or played
  bool script = false;   // the commands come from a script: a bad line ends the session
  Audition audition;
  double effort = 1;  // the share of the model's budget of sweeps a fit spends (a fuzzer's: less)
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

// Why settings cannot make a session (the range, the model among the
// candidates, every gene kept).
Status check(const Settings& settings);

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
  // A line of an earlier session's log, taken again to go on from where it
  // ended (--resume): what it would send or play is left out, a save is
  // passed by (it wrote its file then) and so is a quit. Its Record, or the
  // refusal of a line that this session cannot take.
  Actions resume(std::string_view line);
  // Once the log is taken: the generation it ended at, sent, and its line.
  Actions resumed();
  // A line longer than most bytes, refused as a bad line.
  Actions too_long(std::size_t most);
  // The end of the input: what is unsaved, then the end with the status
  // given (1 for an input that could not be read).
  Actions finish(int status = 0);
  // After a Send: whether the whole dump reached the port.
  Actions sent(bool whole);
  // After a Play: whether the port took it.
  Actions played(bool whole);
  // After a Write: how it went (a failure's line is the face's).
  Actions written(Written outcome);

  // The commands as 'help' lists them: how each is typed and what it does.
  struct CommandHelp {
    const char* usage;  // "pick P1 [P2 ...P5]"
    const char* what;
  };
  static std::vector<CommandHelp> commands_help();

  // For the tests and the benchmark.
  const Bank& bank() const { return bank_; }
  int generation() const;
  const std::vector<Origin>& origins() const;
  Image image() const;

  // For a face that shows the session as it stands (read only).
  const Settings& settings() const { return settings_; }
  // "spread 140", as the generation's line says it.
  std::string spread_text() const;
  // How far the draws reach, as a factor of where they began: "1", "0.5".
  std::string reach_text() const;
  // The programs that hold what is kept, lowest first.
  std::vector<int> kept() const;
  // Whether what is kept is saved (nothing kept counts as saved).
  bool kept_saved() const { return kept_.empty() || saved_kept_ == kept_image(); }
  // Whether a save wrote OUT: a save after it names another file.
  bool out_written() const { return out_written_; }

 private:
  // The best so far: the first pick of the last answer, as it was heard.
  struct Best {
    Program program{};
    std::string from;  // "86 of generation 2"
  };
  struct Generation {
    int number = 0;
    bool first = false;  // drawn from the prior, before any answer
    std::string source;  // what it was bred from, for the generation's line
    std::vector<Program> candidates{};
    std::vector<Origin> origins{};
    std::vector<int> alike{};        // programs drawn in vain: equal to the model or another candidate
    std::vector<int> dropped{};      // candidates heard farthest of all
    Best best{};                     // the best so far it was bred with
    Walks walks{};                   // each effect's walk through the types, after its retypes
    std::optional<Origin> picked{};  // how the first pick it was bred from was made
    Model::Snapshot model{};         // the model as it stood once the generation was drawn
    bool is_dropped(int program) const {
      return std::find(dropped.begin(), dropped.end(), program) != dropped.end();
    }
  };
  struct Kept {
    Program program;
    std::string from;  // "86 of generation 2"
  };
  // Whether the instrument holds the generation shown, for play's warnings:
  // not yet (or a send of it was cut), it does, or restore gave it IN again.
  enum class Shown { Unsent, Sent, Replaced };
  // What the last send that ended left in the candidates' programs, for
  // what a quit leaves behind.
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
  Makings makings() const;
  Generation generation_of(std::string source, bool first, std::vector<Candidate> planned);
  Generation first_generation(std::string source);
  Generation next_generation(std::string source);
  Ranking ranking_of(const std::vector<int>& picked) const;
  bool is_model(int program) const;
  Actions show_generation(Actions actions);
  void rebuild_bank();
  std::string generation_line() const;
  static std::string unknown_command(std::string_view name);
  static std::vector<std::pair<std::string, std::string>> help_rows();
  static std::vector<std::pair<std::string, std::string>> list_help_rows();
  std::string program_name(int program) const;
  std::string describe(int program) const;
  std::string label(int program) const;
  std::string played_text(int program) const;
  std::vector<std::string> unsaved() const;
  Actions bad(const std::string& what);
  Result<int> number(std::string_view word, int low, int high, const char* what) const;
  int count() const { return settings_.last - settings_.first + 1; }
  bool is_candidate(int program) const { return program >= settings_.first && program <= settings_.last; }
  const Generation& current() const { return shown_.back(); }

  Settings settings_;
  Image in_image_;
  Bank in_bank_;
  Program model_;
  Bank bank_;
  Engine seeds_;  // the session's seed chain: every plan's draws come from it
  Model belief_;  // what the answers tell of the sound wanted
  Best best_;
  Walks walks_{};
  std::optional<Origin> picked_{};  // how the last answer's first pick was made, if a candidate
  int next_number_ = 1;
  int line_number_ = 0;
  std::vector<Generation> shown_;  // the generations shown, the current last; back drops it
  std::map<int, Kept> kept_;
  std::set<int>
      kept_unsent_;  // kept since the last whole send of the bank: the instrument holds them as they were
  std::optional<Image> saved_kept_;  // IN with the programs kept as they were at the last save
  bool out_written_ = false;
  Shown shown_sent_ = Shown::Unsent;
  Instrument instrument_ = Instrument::Own;
  bool sending_in_ = false;  // the send under way is IN's
  bool quit_asked_ = false;
  std::string pending_write_;
  SaveKind pending_kind_ = SaveKind::Kept;
};

}  // namespace evolve
