#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/localname.h"

namespace {

// Switches LC_CTYPE for one test and back.
class InLocale {
 public:
  explicit InLocale(const char* name) : previous_(std::setlocale(LC_CTYPE, nullptr)) {
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~InLocale() { std::setlocale(LC_CTYPE, previous_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string previous_;
  bool ok_ = false;
};

TEST(LocalNames, Utf8RoundTrip) {
  InLocale utf8("C.UTF-8");
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  // 0x82 is e-acute, 0x87 c-cedilla in code page 437.
  EXPECT_EQ(platform::cp437_to_locale("n\x82.syx"), "n\xC3\xA9.syx");
  EXPECT_EQ(platform::locale_to_cp437("caf\xC3\xA9.syx"), "caf\x82.syx");
  EXPECT_EQ(platform::locale_to_cp437("\xC3\xA7"), "\x87");
  EXPECT_EQ(platform::locale_to_cp437("plain.syx"), "plain.syx");
  // A character code page 437 lacks, and bytes that are not UTF-8.
  EXPECT_EQ(platform::locale_to_cp437("\xE2\x82\xAC.syx"), std::nullopt);  // the euro sign
  EXPECT_EQ(platform::locale_to_cp437("bad\xC3"), std::nullopt);
  EXPECT_EQ(platform::cp437_for_display("Pad\x01\x82\x7F"), "Pad \xC3\xA9 ");
}

TEST(LocalNames, PlainLocaleTakesAsciiOnly) {
  InLocale plain("C");
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(platform::cp437_to_locale("save_1.syx"), "save_1.syx");
  EXPECT_EQ(platform::cp437_to_locale("n\x82.syx"), std::nullopt);
  EXPECT_EQ(platform::locale_to_cp437("save_1.syx"), "save_1.syx");
  EXPECT_EQ(platform::cp437_for_display("n\x82"), "n?");
}

}  // namespace
