/*
 * Checks typed numbers, makes words fit to show and suggests a known word for a mistyped one. A
 * suggestion runs from did_you_mean through nearest_word, which measures candidates with
 * edit_distance until the list ends or an exact match turns up. Nothing is kept between calls, and
 * the view nearest_word returns points at the caller's text.
 */
#include "timbrale/words.h"

#include <algorithm>
#include <charconv>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// The edits from a to b: letters added, dropped or changed, two neighbours
// swapped counting as one; longer words are cut, as none is near anyway.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  constexpr std::size_t kLongest = 64;
  a = a.substr(0, kLongest);
  b = b.substr(0, kLongest);
  // rows[k][j]: the edits from a's first i - 2 + k letters to b's first j.
  std::vector<std::vector<std::size_t>> rows(3, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t j = 0; j <= b.size(); ++j) rows[2][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // The oldest row moves to the end to be overwritten, leaving the previous letter's row in
    // rows[1] and the one before it, needed for swaps, in rows[0].
    std::rotate(rows.begin(), rows.begin() + 1, rows.end());
    std::vector<std::size_t>& row = rows[2];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({rows[1][j] + 1, row[j - 1] + 1, rows[1][j - 1] + changed});
      // "lsit" against "list" costs 1 here instead of 2 changed letters.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        row[j] = std::min(row[j], rows[0][j - 2] + 1);
    }
  }
  return rows[2][b.size()];
}

}  // namespace

std::optional<int> parse_number(std::string_view text, int low, int high) {
  // from_chars would accept a leading minus sign, so the first character must be a digit.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow sets error; "12x" stops at the x, short of the end.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string shown_name(std::string_view word) {
  std::string shown;
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < word.size()) {
    wchar_t wide = 0;
    const std::size_t n = std::mbrtowc(&wide, word.data() + i, word.size() - i, &state);
    // Invalid, cut-off or zero bytes give no usable length, so one byte is skipped and decoding
    // restarts with a fresh state.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
      shown.push_back('?');  // not text in the locale
      state = std::mbstate_t{};
      ++i;
    } else {
      shown.append(std::iswcntrl(static_cast<wint_t>(wide)) ? std::string_view("?") : word.substr(i, n));
      i += n;
    }
  }
  return shown;
}

std::optional<std::string_view> nearest_word(std::string_view word,
                                             const std::vector<std::string_view>& known) {
  constexpr std::size_t kMostEdits = 2;
  std::optional<std::string_view> nearest;
  std::size_t least = kMostEdits + 1;
  for (const std::string_view candidate : known) {
    // An exact match gives no suggestion, even after a near candidate was found.
    if (candidate == word) return std::nullopt;
    const std::size_t edits = edit_distance(word, candidate);
    // One edit needs a word of at least 3 bytes, two edits at least 5.
    if (edits < least && 2 * edits < word.size()) {
      least = edits;
      nearest = candidate;
    }
  }
  return nearest;
}

std::string did_you_mean(std::string_view word, const std::vector<std::string_view>& known,
                         std::string_view prefix) {
  const std::optional<std::string_view> nearest = nearest_word(word, known);
  return nearest ? "did you mean '" + std::string(prefix) + std::string(*nearest) + "'?" : "";
}
