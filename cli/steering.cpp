#include "cli/steering.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "cli/cli.h"
#include "cli/support.h"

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

Steering SteeringOptions::steering(int default_strength) const {
  return Steering{strength.value_or(default_strength), kept, names.has_value() && *names == "numbered"};
}

std::string SteeringOptions::repeated() const {
  std::string text;
  if (strength) text += " --strength " + std::to_string(*strength);
  if (keep) text += " --keep " + *keep;
  if (names) text += " --names " + *names;
  return text;
}

std::optional<int> take_steering_option(int code, const char* value, SteeringOptions& options) {
  switch (code) {
    case kStrengthOption: {
      options.strength = option_number("--strength", value, 1, kFullStrength);
      if (!options.strength) return kTrouble;
      return std::nullopt;
    }
    case kKeepOption: {
      std::string refused;
      const std::optional<GeneSet> genes = parse_genes(value, refused);
      if (!genes) {
        const std::string what =
            refused.empty() ? "an empty gene name" : "unknown gene '" + shown_name(refused) + "'";
        return usage_error("--keep '" + shown_name(value) + "': " + what + " (the genes: " + gene_names() +
                           ")");
      }
      options.keep = value;
      options.kept = *genes;
      return std::nullopt;
    }
    case kNamesOption: {
      const std::string names = value;
      if (names != "numbered" && names != "model")
        return usage_error("--names '" + shown_name(value) + "': not 'numbered' or 'model'");
      options.names = names;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace cli
