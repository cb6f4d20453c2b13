// What the commands that make programs share (generate, cross, and any
// later command that breeds): the seed of a run, and the options that steer
// it, --strength W, --keep GENES and --names numbered, read and repeated in
// the summary line exactly as given.
#pragma once

#include <optional>
#include <string>

#include "timbrale/variation.h"

namespace cli {

constexpr int kLastSeed = 65535;  // seeds are 16 bits, as the generator's clock

// The seed of a run without --seed: 0 to 65535 from the system's random
// source (getrandom), so that runs started in the same second differ. When
// the system gives none, prints why and returns nothing.
std::optional<int> random_seed();

// getopt_long codes of the steering options, for a command's option table.
enum SteeringOption : int { kStrengthOption = 400, kKeepOption, kNamesOption };

struct SteeringOptions {
  std::optional<int> strength;  // 1 to 100
  std::optional<std::string> keep;
  GeneSet kept;
  std::optional<std::string> names;  // "numbered" or "model"

  // The steering of the run: strength (or the given default), kept genes,
  // numbered names.
  Steering steering(int default_strength) const;
  // " --strength 8 --keep effects --names numbered": the options given, in
  // that order, each with a blank before it; empty when none was.
  std::string repeated() const;
};

// Takes the value of a steering option into options. Returns the status to
// end with (after the usage error) when it is bad, nothing otherwise;
// nothing as well for a code that is no steering option.
std::optional<int> take_steering_option(int code, const char* value, SteeringOptions& options);

}  // namespace cli
