/*
 * Number parsing is all or nothing, while display text is rebuilt character by character in the
 * current C locale.
 */
#include "timbrale/words.h"

#include <charconv>
#include <cwchar>
#include <cwctype>

std::optional<int> parse_number(std::string_view text, int low, int high) {
  // from_chars accepts a minus sign, so "-5" has to be refused here.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12x" stops at the x, short of the end; a value beyond int sets error.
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
    // A NUL gives 0, which would never advance i; an invalid sequence leaves state unspecified,
    // hence the reset.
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
