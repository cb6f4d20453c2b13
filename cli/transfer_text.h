// The words the transfers share in their lines: how long, and how much of
// the dump went.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace cli {

// "1 second", "60 seconds"; a time of no whole seconds in milliseconds,
// "300 ms".
std::string seconds_text(std::chrono::milliseconds time);

// "5000 of 14179 bytes".
std::string bytes_of_dump(std::int32_t count);

}  // namespace cli
