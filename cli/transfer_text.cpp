/*
 * Builds the wording of times and byte counts from plain numbers.
 */
#include "cli/transfer_text.h"

#include "timbrale/dumpformat.h"

namespace cli {

std::string seconds_text(std::chrono::milliseconds time) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(time).count();
  // Only exact multiples of 1000 pass: 2000 gives "2 seconds", 1500 falls through to "1500 ms".
  if (whole * 1000 == time.count()) return std::to_string(whole) + (whole == 1 ? " second" : " seconds");
  return std::to_string(time.count()) + " ms";
}

std::string bytes_of_dump(std::int32_t count) {
  return std::to_string(count) + " of " + std::to_string(kDumpBytes) + " bytes";
}

}  // namespace cli
