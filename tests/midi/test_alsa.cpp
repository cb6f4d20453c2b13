#include <gtest/gtest.h>

#include <string>

#include "midi/alsa.h"

namespace {

// The library is loaded when asked for; a library file that is missing, or
// one that is not ALSA's, gives nothing and says what is missing.
TEST(AlsaLibrary, LoadedOnlyWhenComplete) {
  struct Case {
    const char* library;
    bool loads;
    const char* why;
  };
  const Case cases[] = {
      {"libasound.so.2", true, ""},
      {"libasound-not-there.so.9", false, "cannot load ALSA's library libasound-not-there.so.9"},
      {"libc.so.6", false, "ALSA's library lacks snd_card_next"},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::optional<midi::Alsa> alsa = midi::load_alsa(c.library, why);
    EXPECT_EQ(alsa.has_value(), c.loads) << c.library;
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.library << ": " << why;
    if (alsa) {
      EXPECT_NE(alsa->rawmidi_open, nullptr);
    }
  }
}

}  // namespace
