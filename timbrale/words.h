// Words typed by a user, as every reader of them takes and shows them: the
// commands' arguments and the evolving session's command lines alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// text as a decimal number from low to high: digits only, nothing after them.
std::optional<int> parse_number(std::string_view text, int low, int high);

// A word as it may be shown on a terminal: text in the locale as it is;
// control characters and bytes that are not text in the locale as '?'.
std::string shown_name(std::string_view word);

// The word of `known` nearest to a mistyped word, when it is near: at most
// two edits away (a letter added, dropped, changed, or two neighbours
// swapped) and fewer than half the word's letters; the first of the
// nearest on a tie. None for a word that is one of them or near none.
std::optional<std::string_view> nearest_word(std::string_view word,
                                             const std::vector<std::string_view>& known);
// "did you mean 'list'?", of the nearest word as above, shown after prefix
// ("--" for an option's name); empty when none is near.
std::string did_you_mean(std::string_view word, const std::vector<std::string_view>& known,
                         std::string_view prefix = "");
