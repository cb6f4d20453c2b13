#include "cli/steering.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "cli/cli.h"
#include "cli/streams.h"

namespace cli {

std::optional<int> random_seed() {
  std::uint16_t value = 0;
  for (;;) {
    const ssize_t n = getrandom(&value, sizeof value, 0);
    if (n == static_cast<ssize_t>(sizeof value)) return value;
    if (n < 0 && errno != EINTR) break;
  }
  fail("", std::string("cannot draw a seed from the system: ") + std::strerror(errno) + "; give --seed");
  return std::nullopt;
}

std::optional<int> start_run(const char* out, std::optional<int>& seed) {
  if (const std::optional<int> status = refuse_terminal_output(out)) return status;
  if (!seed) seed = random_seed();
  if (!seed) return kTrouble;
  return std::nullopt;
}

std::optional<int> range_error(int first, int last) {
  if (first <= last) return std::nullopt;
  return usage_error("--start " + std::to_string(first) + " is above --end " + std::to_string(last));
}

Steering SteeringOptions::steering(int default_strength) const {
  return Steering{nudge.value_or(strength.value_or(default_strength)), keep.genes,
                  names != nullptr && std::string_view(names) == "numbered", nudge.has_value()};
}

}  // namespace cli
