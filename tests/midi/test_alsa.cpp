// Loading ALSA's library on first use: every function found, or what is
// missing named.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "midi/alsa.h"

namespace {

using midi::alsa::load;

// The build needs ALSA's headers, whose package brings the library too.
TEST(AlsaLibrary, LoadsWithEveryFunctionCallable) {
  std::string why;
  const std::optional<midi::alsa::Library> alsa = load(midi::alsa::kLibrary, why);
  ASSERT_TRUE(alsa) << why;
  EXPECT_STREQ(alsa->snd_strerror(-ENOENT), std::strerror(ENOENT));
}

TEST(AlsaLibrary, SaysWhatIsMissing) {
  struct Case {
    const char* file;
    const char* missing;  // part of why
  };
  const Case cases[] = {
      {"libasound-not-here.so.2", "libasound-not-here.so.2: cannot open shared object file"},
      {TIMBRALE_NOT_ALSA, "undefined symbol: snd_"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(load(c.file, why)) << c.file;
    EXPECT_NE(why.find(c.missing), std::string::npos) << why;
  }
}

}  // namespace
