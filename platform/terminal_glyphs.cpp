#include "platform/terminal_glyphs.h"

#include <climits>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"

namespace platform {

namespace {

// Box-drawing and a few other characters of code page 437, by the letter of
// the terminal's line-drawing set that stands for them (double lines as
// single ones).
struct LineDrawing {
  char letter;
  const char* codes;
};
constexpr LineDrawing kLineDrawing[] = {
    {'q', "\xC4\xCD"},
    {'x', "\xB3\xBA"},
    {'l', "\xDA\xC9\xD5\xD6"},
    {'k', "\xBF\xBB\xB8\xB7"},
    {'m', "\xC0\xC8\xD4\xD3"},
    {'j', "\xD9\xBC\xBE\xBD"},
    {'t', "\xC3\xCC\xC6\xC7"},
    {'u', "\xB4\xB9\xB5\xB6"},
    {'w', "\xC2\xCB\xD1\xD2"},
    {'v', "\xC1\xCA\xCF\xD0"},
    {'n', "\xC5\xCE\xD8\xD7"},
    {'h', "\xB0"},
    {'a', "\xB1\xB2"},
    {'0', "\xDB"},
    {'f', "\xF8"},
    {'g', "\xF1"},
    {'z', "\xF2"},
    {'y', "\xF3"},
    {'{', "\xE3"},
    {'}', "\x9C"},
    {'~', "\xF9\xFA\x07"},
    {'`', "\x04"},
    {'-', "\x18\x1E"},
    {'.', "\x19\x1F"},
    {'+', "\x1A\x10"},
    {',', "\x1B\x11"},
};

// Plain stand-ins for what a terminal can show in no other way: codes 0 to
// 31, then 128 to 255.
constexpr char kPlainLow[] = " oo*****#oooo***><|!PS-|^v><L-^v";
constexpr char kPlainHigh[] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..vn2# ";
static_assert(sizeof kPlainLow == 33 && sizeof kPlainHigh == 129);

char line_drawing_letter(std::uint8_t code) {
  if (code == 0) return 0;
  for (const LineDrawing& entry : kLineDrawing)
    if (std::strchr(entry.codes, static_cast<char>(code)) != nullptr) return entry.letter;
  return 0;
}

char plain_stand_in(std::uint8_t code) {
  if (code < 32) return kPlainLow[code];
  if (code == 127) return '^';
  if (code >= 128) return kPlainHigh[code - 128];
  return static_cast<char>(code);
}

// Whether the locale's character set has the character, one column wide.
bool locale_shows(char32_t ch) {
  if (ch >= 0x20 && ch < 0x7F) return true;
  const auto wide = static_cast<wchar_t>(ch);
  if (wcwidth(wide) != 1) return false;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wide, &state) != static_cast<std::size_t>(-1);
}

}  // namespace

Glyph glyph_of(std::uint8_t code) {
  const char32_t ch = cp437_to_unicode(code);
  if (locale_shows(ch)) return {static_cast<wchar_t>(ch), false};
  if (const char letter = line_drawing_letter(code); letter != 0) return {letter, true};
  return {static_cast<wchar_t>(plain_stand_in(code)), false};
}

}  // namespace platform
