// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The Unicode character a code-page-437 code is shown as (0 shows as a blank).
char32_t cp437_to_unicode(std::uint8_t code);
// The code-page-437 code of a Unicode character, where it has one.
std::optional<std::uint8_t> unicode_to_cp437(char32_t ch);
// A code-page-437 code as UTF-8.
std::string cp437_to_utf8(std::uint8_t code);

}  // namespace platform
