// Text between the PC, which types and shows code page 437, and the system,
// which speaks the user's locale (set with setlocale(LC_CTYPE, "") at start):
// file names typed on the PC, names found on disk, program names printed by
// the commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The code-page-437 text in the locale's character set; nothing when the
// locale has no character for one of its codes. ASCII stays as it is.
std::optional<std::string> cp437_to_locale(std::string_view codes);

// Text in the locale's character set as code page 437; nothing when it is
// not valid in the locale or has a character that code page 437 lacks.
std::optional<std::string> locale_to_cp437(std::string_view text);

// Code-page-437 text for showing in the locale: control codes (below 32,
// and 127) become blanks and a code the locale cannot show becomes '?'.
std::string cp437_for_display(std::string_view codes);

}  // namespace platform
