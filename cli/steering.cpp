/*
 * Settles what a breeding run needs before it breeds: its seed, usable inputs and the programs it
 * draws genes from. In the functions that return an optional status, an empty result means go on
 * and a value is the status to end with. random_seed is the exception: there an empty result is
 * the failure, which start_run turns into kTrouble.
 */
#include "cli/steering.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cli/cli.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "timbrale/program_set.h"

namespace cli {

std::optional<int> random_seed() {
  std::uint16_t value = 0;
  for (;;) {
    const ssize_t n = getrandom(&value, sizeof value, 0);
    // A signal (EINTR) or a short read draws again; any other error ends the loop with errno still
    // set for the message.
    if (n == static_cast<ssize_t>(sizeof value)) return value;
    if (n < 0 && errno != EINTR) break;
  }
  fail("", std::string("cannot draw a seed from the system: ") + std::strerror(errno) + "; give --seed");
  return std::nullopt;
}

std::optional<int> start_run(std::initializer_list<const char*> inputs, const char* out,
                             std::optional<int>& seed) {
  if (const std::optional<int> status = one_standard_input(inputs)) return status;
  if (const std::optional<int> status = terminal_error(inputs, out)) return status;
  // A seed given by the user is kept; the system is asked only after both stream checks have
  // passed.
  if (!seed) seed = random_seed();
  if (!seed) return kTrouble;
  return std::nullopt;
}

std::optional<int> read_sources(const SteeringOptions& options, const Bank& in, std::span<const int> models,
                                std::vector<Program>& sources) {
  if (options.draw_from == nullptr && options.draw_file == nullptr) return std::nullopt;
  Dump file;
  // With --draw-file alone, the set is every program, 0-99, of that file. sources is appended to,
  // so it must come in empty for the check at the end to hold.
  if (options.draw_file != nullptr && !read_checked(options.draw_file, file)) return kFault;
  const Bank& bank = options.draw_file != nullptr ? file.bank : in;
  const std::string text = options.draw_from != nullptr ? options.draw_from : "0-99";
  std::string error;
  const std::optional<ProgramSet> set = parse_program_set(text, bank, error);
  if (!set) return usage_error("--draw-from '" + shown_name(text) + "': " + error);
  for (int p : set->programs) {
    // The model is no source of itself unless named by its number.
    if (options.draw_file == nullptr && set->by_name && std::find(models.begin(), models.end(), p) != models.end())
      continue;
    // Copied, because file and its bank end with this function.
    sources.push_back(copy_of(bank[p]));
  }
  if (sources.empty())
    return usage_error("--draw-from '" + shown_name(text) + "' names no program to draw from" +
                       (options.draw_file != nullptr ? " in " + shown_name(options.draw_file) : ""));
  return std::nullopt;
}

std::optional<int> range_error(int first, int last) {
  if (first <= last) return std::nullopt;
  return usage_error("--start " + std::to_string(first) + " is above --end " + std::to_string(last));
}

Steering SteeringOptions::steering(int default_strength) const {
  // --nudge wins over --strength: nudge 20 with strength 60 steers at 20, as a nudge; with
  // neither, the default strength applies.
  return Steering{nudge.value_or(strength.value_or(default_strength)), keep.genes,
                  names != nullptr && std::string_view(names) == "numbered", nudge.has_value()};
}

}  // namespace cli
