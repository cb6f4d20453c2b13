/*
 * Settles what a program-making run needs before it breeds, and refuses runs whose options would
 * have no effect. The start checks the inputs and fills in a missing seed; the steering options
 * then become one Steering value and a list of source programs. The remaining checks compare those
 * results with what was asked, returning a usage fault or, where the run may go on, just printing
 * a notice.
 */
#include "cli/steering.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cli/cli.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/program_set.h"

namespace cli {

// Two random bytes give 0 to 65535, the whole range of kSeeds, with no scaling. A short read or an
// interrupted call is tried again; any other error leaves the loop with errno still set for the
// message.
Result<int> random_seed() {
  std::uint16_t value = 0;
  for (;;) {
    const ssize_t n = getrandom(&value, sizeof value, 0);
    if (n == static_cast<ssize_t>(sizeof value)) return value;
    if (n < 0 && errno != EINTR) break;
  }
  return input_fault(std::string("cannot draw a seed from the system: ") + std::strerror(errno) +
                     "; give --seed");
}

Status start_run(std::initializer_list<const char*> inputs, const char* out, std::optional<int>& seed) {
  if (const Status one = one_standard_input(inputs); !one) return one;
  if (const Status none = no_terminal(inputs, out); !none) return none;
  // A given seed is kept, 0 included, since the test is for presence and not for value.
  if (seed) return {};
  const Result<int> drawn = random_seed();
  if (!drawn) return drawn.fault();
  seed = *drawn;
  return {};
}

Result<std::vector<Program>> read_sources(const SteeringOptions& options, const Bank& in,
                                          std::span<const int> models) {
  std::vector<Program> sources;
  // An empty list without a fault means that neither option was given; a set that names nothing is
  // a fault further down.
  if (options.draw_from == nullptr && options.draw_file == nullptr) return sources;
  Dump file;
  if (options.draw_file != nullptr)
    if (const Status read = read_checked(options.draw_file, file); !read) return read.fault();
  const Bank& bank = options.draw_file != nullptr ? file.bank : in;
  // Only --draw-file alone reaches the default, which takes the whole of that file.
  const std::string text = options.draw_from != nullptr ? options.draw_from : "0-99";
  const Result<ProgramSet> set = parse_program_set(text, bank);
  if (!set) return usage_fault("--draw-from '" + shown_name(text) + "': " + set.error());
  // With model 5, a name set matching 5 and 9 draws from 9 alone, while the set 5,9 draws from
  // both. In a separate file the model's number means another program, so nothing is left out.
  for (int p : set->programs) {
    // The model is no source of itself unless named by its number.
    if (options.draw_file == nullptr && set->by_name && std::find(models.begin(), models.end(), p) != models.end())
      continue;
    // file ends with this call, so the sources must not point into its bank.
    sources.push_back(copy_of(bank[p]));
  }
  if (sources.empty())
    return usage_fault("--draw-from '" + shown_name(text) + "' names no program to draw from" +
                       (options.draw_file != nullptr ? " in " + shown_name(options.draw_file) : ""));
  return sources;
}

Status check_sources_drawn(const SteeringOptions& options, const Steering& steering, const char* rule) {
  if (draws_program(steering) || (options.draw_from == nullptr && options.draw_file == nullptr)) return {};
  return usage_fault(std::string(options.draw_from != nullptr ? "--draw-from " : "--draw-file ") + rule);
}

Status check_differs(ProgramView made, ProgramView model, int model_number, const std::string& why,
                     const char* programs) {
  // Only genes are compared, so a program that differs from the model just by its name is refused
  // too.
  if (!same_genes(made, model)) return {};
  return usage_fault(why + ": every " + programs + " would equal the model " + std::to_string(model_number));
}

void tell_one_program(int first, int last, bool numbered, const std::string& undrawn) {
  // A single program, as 10 to 10, has no others to equal, so nothing is said.
  if (first >= last) return;
  fail("", "programs " + std::to_string(first) + " to " + std::to_string(last) + " are one program" +
               (numbered ? " but for their names" : "") + ": " + undrawn + " draws nothing, so no seed changes them");
}

Status check_range(int first, int last) {
  if (first <= last) return {};
  return usage_fault("--start " + std::to_string(first) + " is above --end " + std::to_string(last));
}

Steering SteeringOptions::steering(int default_strength) const {
  // A nudge wins over a strength: nudge 30 with strength 80 gives 30, strength 80 alone gives 80,
  // and neither gives the default.
  return Steering{.strength = nudge.value_or(strength.value_or(default_strength)),
                  .keep = keep.genes,
                  .numbered = numbered.value_or(false),
                  .nudge = nudge.has_value()};
}

}  // namespace cli
