// The demo bank that `make run` starts with: a dump file of the right shape
// that the program loads without complaint and saves back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/support/support.h"
#include "timbrale/bank.h"
#include "timbrale/state.h"
#include "tools/demo_bank.h"

namespace {

using testing_support::run_program;
using testing_support::ScopedCwd;
using testing_support::TempDir;

// The demo image unpacked, checked once here so that every test below starts
// from a bank that really came out of the file.
class DemoBank : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(image.size(), static_cast<std::size_t>(kDumpBytes));
    ASSERT_EQ(unpack_bank(image.data(), unpacked), UnpackResult::Ok);
  }
  const std::vector<std::uint8_t> image = make_demo_image();
  Bank unpacked{};
};

TEST_F(DemoBank, HasTheHeaderAndTheSentinelAndOnly7BitData) {
  EXPECT_EQ(image[0], 0xF0);
  for (int i = 1; i < kHeaderBytes; ++i) EXPECT_EQ(image[i] & 0x80, 0) << "header byte " << i;
  EXPECT_EQ(image[kSentinelOffset], kSentinel);
  for (int i = kHeaderBytes; i < kSentinelOffset; ++i) ASSERT_EQ(image[i] & 0x80, 0) << "offset " << i;
}

TEST_F(DemoBank, UnpacksToTheDemoPrograms) {
  Bank expected{};
  make_demo_bank(expected);
  for (int p = 0; p < kPrograms; ++p)
    EXPECT_EQ(std::memcmp(unpacked[p], expected[p], kProgramBytes), 0) << "program " << p;
}

TEST_F(DemoBank, NamesAreReadableAndDistinct) {
  std::set<std::string> names;
  for (int p = 0; p < kPrograms; ++p) {
    const std::string name(reinterpret_cast<const char*>(unpacked[p]), kNameBytes);
    for (char c : name) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << "program " << p << " name byte " << int(c);
    EXPECT_NE(name[0], ' ') << "program " << p << " name '" << name << "'";
    names.insert(name);
  }
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kPrograms));
}

TEST_F(DemoBank, EffectTypesAreValid) {
  for (int p = 0; p < kPrograms; ++p)
    for (int b : {11, 12}) {
      EXPECT_GE(unpacked[p][b], 0) << "program " << p << " byte " << b;
      EXPECT_LE(unpacked[p][b], 32) << "program " << p << " byte " << b;
    }
}

TEST_F(DemoBank, IsTheSameOnEveryCall) {
  EXPECT_EQ(make_demo_image(), image);
}

// The demo directory as `make run` lays it out: just the bank.
class DemoRun : public DemoBank {
 protected:
  void SetUp() override {
    DemoBank::SetUp();
    dir.write("tempfile.syx", image);
  }
  TempDir dir;
};

TEST_F(DemoRun, LoadsWithoutAnyComplaint) {
  ScopedCwd cwd(dir.path());
  auto run = run_program("1{Enter}{Enter}");  // item 1, then accept the offered name
  ASSERT_FALSE(run.ended);                    // waiting for a key at the outcome
  const std::string outcome = " File Successfully Loaded  <Hit Any Key>";
  EXPECT_EQ(platform::screen_text(run.machine(), 12, 19, static_cast<int>(outcome.size())), outcome)
      << testing_support::screen_dump(run.machine());
  EXPECT_EQ(loadflag, 1);
  EXPECT_EQ(std::memcmp(parm, unpacked, sizeof parm), 0);
  EXPECT_EQ(std::memcmp(parm2, unpacked, sizeof parm2), 0);
}

TEST_F(DemoRun, SavedRightAfterLoadingItIsTheSameFile) {
  ScopedCwd cwd(dir.path());
  // Load, any key, save under the offered name, any key, end.
  auto run = run_program("1{Enter}{Enter} 3{Enter}{Enter} 4{Enter}");
  ASSERT_TRUE(run.ended) << testing_support::screen_dump(run.machine());
  EXPECT_EQ(run.ending, Ending::Normal);
  ASSERT_TRUE(dir.exists("savefile.syx"));
  EXPECT_EQ(dir.read("savefile.syx"), image);
  EXPECT_EQ(dir.read("tempfile.syx"), image);
}

}  // namespace
