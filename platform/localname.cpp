/*
 * Converts text between code page 437 and the locale's multibyte encoding one character at a time,
 * with Unicode code points as the step between. The two strict conversions give up at the first
 * character they cannot map and drop what they had built, while the display form puts a substitute
 * in its place.
 */
#include "platform/localname.h"

#include <climits>
#include <cwchar>

#include "platform/cp437.h"

namespace platform {

namespace {

// One character in the locale's multibyte form, appended to out.
bool append_in_locale(char32_t ch, std::string& out) {
  char bytes[MB_LEN_MAX];
  // A fresh state for each character, so nothing carries over from the one before. On failure out
  // stays as it was, which lets cp437_for_display add a '?' instead.
  std::mbstate_t state{};
  const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
  if (n == static_cast<std::size_t>(-1)) return false;
  out.append(bytes, n);
  return true;
}

bool is_control(unsigned char code) {
  return code < 32 || code == 127;
}

}  // namespace

std::optional<std::string> cp437_to_locale(std::string_view codes) {
  std::string out;
  for (const char c : codes) {
    const auto code = static_cast<unsigned char>(c);
    // Control codes are not glyphs in a name: they pass as the bytes they are.
    const char32_t ch = code < 128 ? code : cp437_to_unicode(code);
    if (!append_in_locale(ch, out)) return std::nullopt;
  }
  return out;
}

std::optional<std::string> locale_to_cp437(std::string_view text) {
  std::string out;
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    wchar_t wide = 0;
    const std::size_t n = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
    // mbrtowc is given the whole rest of the text, so -2 (an incomplete character) means that the
    // text ends inside one.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return std::nullopt;
    if (n == 0) break;  // an embedded terminator ends the text
    const char32_t ch = static_cast<char32_t>(wide);
    if (ch < 128) {
      out.push_back(static_cast<char>(ch));
    } else if (const std::optional<std::uint8_t> code = unicode_to_cp437(ch)) {
      out.push_back(static_cast<char>(*code));
    } else {
      return std::nullopt;
    }
    i += n;
  }
  return out;
}

std::string cp437_for_display(std::string_view codes) {
  std::string out;
  for (const char c : codes) {
    const auto code = static_cast<unsigned char>(c);
    if (is_control(code)) {
      out.push_back(' ');
    } else if (code < 128) {
      out.push_back(c);
    } else if (!append_in_locale(cp437_to_unicode(code), out)) {
      out.push_back('?');
    }
  }
  return out;
}

}  // namespace platform
