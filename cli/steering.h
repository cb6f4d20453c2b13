// What the commands that make programs share (generate, cross, evolve, and
// any later command that breeds): the seed of a run, the ranges of their
// numbers, and the settings the steering options go into (--strength W or
// --nudge W, --keep GENES, --names numbered), which each command declares as rows of
// its own (options.h) with its own help.
#pragma once

#include <initializer_list>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "timbrale/variation.h"

namespace cli {

constexpr int kLastSeed = 65535;  // seeds are 16 bits, as the generator's clock

constexpr Range kProgramNumbers{0, kPrograms - 1};
constexpr Range kSeeds{0, kLastSeed};
constexpr Range kStrengths{1, kFullStrength};
// The words --names takes: numbered names, or the model's.
constexpr Word<bool> kNameWords[] = {{"numbered", true}, {"model", false}};

// The seed of a run without --seed: 0 to 65535 from the system's random
// source (getrandom), so that runs started in the same second differ; the
// fault when the system gives none.
Result<int> random_seed();

// What every run does before it reads its inputs (IN and the other files it
// reads): at most one of them standard input, none of them nor OUT a
// terminal, and the seed taken from the system when none is given.
Status start_run(std::initializer_list<const char*> inputs, const char* out, std::optional<int>& seed);

// The usage fault when --start A lies above --end B.
Status check_range(int first, int last);

// The values of the steering options: the settings of a command that
// breeds derive from it, so that its rows reach them.
struct SteeringOptions {
  std::optional<int> strength;      // 1 to 100
  std::optional<int> nudge;         // 1 to 100: nudged at that strength instead
  const char* draw_from = nullptr;  // the programs the genes are drawn from (a SET)
  const char* draw_file = nullptr;  // the file they are in (default IN)
  GeneList keep;
  std::optional<bool> numbered;  // --names numbered, or model

  // The steering of the run: --nudge's strength as a nudge, else the
  // strength (or the given default); kept genes, numbered names.
  Steering steering(int default_strength) const;
};

// IN and OUT, the operands of every command that makes programs; S has them.
template <class S>
consteval OperandTable<S, 2> in_and_out() {
  return OperandTable<S, 2>(
      {Operand<S>::template text<&S::in>("IN"), Operand<S>::template text<&S::out>("OUT")},
      "two files, IN and OUT");
}

// The rows every command that draws from the bank declares alike, the
// seed of a run and --names; S derives from SteeringOptions and has a seed.
template <class S>
constexpr Option<S> draw_from_row() {
  return Option<S>::template set<&S::draw_from>("draw-from", "SET",
                                                "draw the genes from these programs, as 0-37,50 or name:WORD")
      .repeated(Summary::Steering);
}
template <class S>
constexpr Option<S> draw_file_row() {
  return Option<S>::template file<&S::draw_file>(
             "draw-file", "FILE", "the file of those programs (default IN; all of it without --draw-from)")
      .repeated(Summary::Steering);
}
template <class S>
constexpr Option<S> names_row(const char* help) {
  return Option<S>::template word<&S::numbered, kNameWords>("names", "numbered", help)
      .repeated(Summary::Steering);
}
template <class S>
constexpr Option<S> run_seed_row() {
  return Option<S>::template number<&S::seed>("seed", "S", kSeeds,
                                              "{range}: the same S repeats the run (default: random)")
      .repeated(Summary::Run);
}

// The usage fault when --draw-from or --draw-file is given to a run that
// draws no program to take their genes into (draws_program):
// "--draw-from RULE", RULE saying what would draw one.
Status check_sources_drawn(const SteeringOptions& options, const Steering& steering, const char* rule);

// What a run that draws nothing (run_draws) is told once it is made, from
// `made`, the program it made first, and the model: the usage fault
// "WHY: every PROGRAM would equal the model M" when made has the model's
// genes, so that no run writes copies of the model.
Status check_differs(ProgramView made, ProgramView model, int model_number, const std::string& why,
                     const char* programs);

// The notice, when first to last holds more than one program, that a run
// that draws nothing made one program in all of them: "programs 10 to 12
// are one program: UNDRAWN draws nothing, so no seed changes them".
void tell_one_program(int first, int last, bool numbered, const std::string& undrawn);

// The programs --draw-from and --draw-file name, read from the file (IN's
// bank without --draw-file, the models left out unless named by number);
// none when neither is given. The fault when they cannot be read or name
// no program.
Result<std::vector<Program>> read_sources(const SteeringOptions& options, const Bank& in,
                                          std::span<const int> models);

}  // namespace cli
