// Words typed by a user, as every reader of them takes and shows them: the
// commands' arguments and the evolving session's command lines alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// text as a decimal number from low to high: digits only, nothing after them.
std::optional<int> parse_number(std::string_view text, int low, int high);

// A word as it may be shown on a terminal: text in the locale as it is;
// control characters and bytes that are not text in the locale as '?'.
std::string shown_name(std::string_view word);
