// The load screen: the prompt, every outcome text with its place and colours,
// what each outcome leaves in the state, and the files it must refuse
// without hanging.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "keyboard/keyboard.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"
#include "timbrale/files.h"
#include "timbrale/state.h"
#include "toolkit/toolkit.h"

namespace {

using dump_testing::bank_equals;
using dump_testing::fill_bank;
using dump_testing::Image;
using dump_testing::image_of;
using dump_testing::kOutcomeAttribute;
using dump_testing::outcome_shown;
using testing_support::ScopedCwd;
using testing_support::TempDir;

constexpr std::uint8_t kNameAttribute = 0x0E;  // yellow on black
const std::string kLoaded = " File Successfully Loaded  <Hit Any Key>";
const std::string kNoFile = "File Does Not Exist!!!";
const std::string kCannotOpen = "Could Not Open Input File!!!";
const std::string kWrongLength = "Not a Valid M1 SYSEX file -- Wrong File Length!!!";
const std::string kEightBit = "SYSEX FILE INVALID - FOUND 8-BIT DATA!!!";
const std::string kNoSentinel = "SYSEX FILE INVALID - End-of-data Sentinel Not Found!!!";

class Load : public ::testing::Test {
 protected:
  // The bank, image and flags are globals of the program, so each test begins with a reset.
  // good_image is packed from good_bank, so a load of that file can be checked both as raw bytes
  // and as programs.
  void SetUp() override {
    testing_support::reset_program();
    fill_bank(good_bank, 1);
    good_image = image_of(good_bank);
  }

  // Runs the load screen with the name already in fname; the keys run out at
  // the wait after the outcome, so the outcome is still on the screen.
  std::unique_ptr<platform::HeadlessPc> load_named(const std::string& name) {
    // The name goes straight into the global that the prompt offers, so a single Enter accepts it
    // unchanged, even when it is empty.
    std::strcpy(fname, name.c_str());
    auto pc = std::make_unique<platform::HeadlessPc>("{Enter}");
    // loadfile() leaves by this exception and so never reaches its final clearing of the screen.
    // The machine is handed back alive for the caller to read the outcome from it.
    EXPECT_THROW(loadfile(), platform::KeysExhausted);
    return pc;
  }

  // A successful load of the good image, then a generation run's worth of
  // changes in parm2, as a user has them before a later load.
  void load_good_and_change_output() {
    dir.write("good.syx", good_image);
    load_named("good.syx");
    ASSERT_EQ(loadflag, 1);
    // Program 17 becomes 0, 1, 2 and so on in the output bank alone. A refused load that copied
    // parm over parm2 again would then show up against output_before.
    for (int b = 0; b < kProgramBytes; ++b) parm2[17][b] = static_cast<std::int8_t>(b);
    std::memcpy(output_before, parm2, sizeof(Bank));
  }

  // The directory is declared before cwd because cwd is built from its path. Members are destroyed
  // in reverse order, so the working directory is let go before the directory itself.
  TempDir dir;
  ScopedCwd cwd{dir.path()};
  Bank good_bank{};
  Image good_image;
  Bank output_before{};
};

TEST_F(Load, ShowsThePromptWithTheCurrentNameAndClearsAfterTheKey) {
  std::strcpy(fname, "tempfile.syx");
  // Enter ends the name field and x answers the wait after the outcome, so here loadfile() returns
  // normally. No such file was written, but the steps checked are the same for any outcome.
  platform::HeadlessPc pc("{Enter}x");
  loadfile();
  EXPECT_EQ(pc.keys().keys_left(), 0u) << "one key after the outcome";
  const std::string& out = pc->stdout_bytes();
  // rfind with position 0 can match only at the start, so this asks whether the output begins with
  // the colour sequences.
  EXPECT_EQ(out.rfind("\x1b[13;44;0m\x1b[13;44;1m", 0), 0u) << "the colours come first";
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[2J") << "the screen is cleared at the end";
  for (int row = 1; row <= platform::kRows; ++row) EXPECT_EQ(testing_support::trimmed_row(*pc, row), "");
  EXPECT_EQ(pc->cell(1, 1).attr, kOutcomeAttribute) << "cleared in the screen's colours";
}

TEST_F(Load, PromptAndNameField) {
  std::strcpy(fname, "tempfile.syx");
  // With no keys at all the first wait throws, which freezes the screen while the name is still
  // being edited.
  platform::HeadlessPc pc("");
  EXPECT_THROW(loadfile(), platform::KeysExhausted);  // waiting in the name field
  // Eleven blanks put the prompt at column 12. "Enter File --> " is 15 characters long, so it
  // fills columns 12 to 26 and the name, with the cursor on its first letter, starts at 27.
  EXPECT_EQ(testing_support::trimmed_row(*pc, 17), std::string(11, ' ') + "Enter File --> tempfile.syx");
  for (int c = 12; c <= 26; ++c) EXPECT_EQ(pc->cell(c, 17).attr, kOutcomeAttribute) << "column " << c;
  EXPECT_EQ(pc->cursor_column(), 27);
  EXPECT_EQ(pc->cursor_row(), 17);
}

TEST_F(Load, TypedNameIsUsedAndKept) {
  dir.write("bank.syx", good_image);
  // The cursor starts on the first letter, so eight deletes take away the part before ".syx", and
  // the typed "bank" goes in front of what remains.
  platform::HeadlessPc pc("{Del}{Del}{Del}{Del}{Del}{Del}{Del}{Del}bank{Enter}");
  EXPECT_THROW(loadfile(), platform::KeysExhausted);
  EXPECT_STREQ(fname, "bank.syx");
  EXPECT_TRUE(outcome_shown(*pc, kLoaded));
  // The eight columns are the length of "bank.syx", 27 to 34.
  for (int c = 27; c < 27 + 8; ++c) EXPECT_EQ(pc->cell(c, 17).attr, kNameAttribute) << "column " << c;
}

TEST_F(Load, ShiftTabEndsTheNameLikeEnter) {
  dir.write("tempfile.syx", good_image);
  std::strcpy(fname, "tempfile.syx");
  platform::HeadlessPc pc("{ShiftTab}");
  EXPECT_THROW(loadfile(), platform::KeysExhausted);
  EXPECT_TRUE(outcome_shown(*pc, kLoaded));
}

TEST_F(Load, SuccessFillsBothBanksAndTheImage) {
  dir.write("good.syx", good_image);
  // These four get distinct values before the load, so that one reset or overwritten on the way is
  // noticed below.
  saveflag = 1;
  model = 4;
  startarg = 5;
  endtarg = 6;
  // The fill pattern marks the part of the buffer beyond the dump, where a copy of more than the
  // file's bytes would show.
  std::memset(buff2, 0x55, kBufferBytes);
  auto pc = load_named("good.syx");
  EXPECT_TRUE(outcome_shown(**pc, kLoaded));
  EXPECT_EQ(loadflag, 1);
  EXPECT_EQ(bytes, kDumpBytes);
  EXPECT_EQ(std::memcmp(buff2, good_image.data(), kDumpBytes), 0);
  EXPECT_EQ(buff2[kDumpBytes], 0x55) << "only the file's bytes are copied";
  EXPECT_TRUE(bank_equals(parm, good_bank));
  EXPECT_TRUE(bank_equals(parm2, good_bank));
  // Loading leaves the generation settings and the save flag alone.
  EXPECT_EQ(saveflag, 1);
  EXPECT_EQ(model, 4);
  EXPECT_EQ(startarg, 5);
  EXPECT_EQ(endtarg, 6);
}

TEST_F(Load, HeaderBytesWithBit7AreAccepted) {
  Image image = good_image;
  // Every header byte gets bit 7 and a value of its own: 0x80, 0x91, 0xA2 and so on. The check for
  // 8-bit data must therefore pass over the header, and the image must keep it as read.
  for (int i = 0; i < kHeaderBytes; ++i) image[i] = static_cast<std::uint8_t>(0x80 | (i * 17));
  dir.write("header.syx", image);
  auto pc = load_named("header.syx");
  EXPECT_TRUE(outcome_shown(**pc, kLoaded));
  EXPECT_EQ(loadflag, 1);
  EXPECT_EQ(std::memcmp(buff2, image.data(), kDumpBytes), 0);
  EXPECT_TRUE(bank_equals(parm, good_bank));
}

// Files that must be refused, each after an earlier good load: none of them
// may cost the loaded programs, the image or the flag.
struct RefusedCase {
  const char* label;
  std::string name;
  std::string outcome;
  std::int32_t bytes;  // what bytes holds afterwards; -2: not read at all
  // Puts the file in place, if the case needs one. It runs after the earlier good load, in the
  // test's own directory.
  std::function<void(const TempDir&, const Image&)> make;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the
// object's raw bytes.
std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
  return out << c.label;
}

// A smaller size cuts the end off, a larger one adds zero bytes after the image.
Image resized(const Image& image, std::size_t size) {
  Image copy = image;
  copy.resize(size, 0);
  return copy;
}

const std::vector<RefusedCase>& refused_cases() {
  static const std::vector<RefusedCase> cases = {
      {"missing file", "absent.syx", kNoFile, -2, [](const TempDir&, const Image&) {}},
      {"empty name", "", kNoFile, -2, [](const TempDir&, const Image&) {}},
      {"one byte short", "short.syx", kWrongLength, 14178,
       [](const TempDir& d, const Image& i) { d.write("short.syx", resized(i, 14178)); }},
      {"one byte long", "long.syx", kWrongLength, 14180,
       [](const TempDir& d, const Image& i) { d.write("long.syx", resized(i, 14180)); }},
      {"empty file", "empty.syx", kWrongLength, 0,
       [](const TempDir& d, const Image&) { d.write("empty.syx", ""); }},
      {"larger than the buffer", "huge.syx", kWrongLength, kBufferBytes,
       [](const TempDir& d, const Image& i) { d.write("huge.syx", resized(i, 20000)); }},
      {"bit 7 at offset 100 and no sentinel", "eight.syx", kEightBit, kDumpBytes,
       [](const TempDir& d, const Image& i) {
         Image bad = i;
         // Both faults are in one file, so the expected text also fixes the order: 8-bit data is
         // reported ahead of the missing sentinel.
         bad[100] |= 0x80;
         bad[kSentinelOffset] = 0xF0;
         d.write("eight.syx", bad);
       }},
      {"bit 7 in a high-bit byte", "high.syx", kEightBit, kDumpBytes,
       [](const TempDir& d, const Image& i) {
         Image bad = i;
         bad[kShortGroupOffset] |= 0x80;
         d.write("high.syx", bad);
       }},
      {"last byte 0xF0", "nosent.syx", kNoSentinel, kDumpBytes,
       [](const TempDir& d, const Image& i) {
         Image bad = i;
         // 0xF0 has bit 7 set too, yet the sentinel text is expected: the last byte is not counted
         // as 8-bit data.
         bad[kSentinelOffset] = 0xF0;
         d.write("nosent.syx", bad);
       }},
      {"a directory", "folder", kCannotOpen, -2,
       [](const TempDir& d, const Image&) { testing_support::fs::create_directory(d.path() / "folder"); }},
      {"a FIFO", "pipe", kCannotOpen, -2,
       [](const TempDir& d, const Image&) { ASSERT_EQ(mkfifo((d.path() / "pipe").c_str(), 0600), 0); }},
      {"a device", "/dev/null", kCannotOpen, -2, [](const TempDir&, const Image&) {}},
      {"a dangling link", "dangle.syx", kCannotOpen, -2,
       [](const TempDir& d, const Image&) {
         // The target never exists. The name itself does, so the outcome is a file that cannot be
         // opened, not one that is missing.
         ASSERT_EQ(symlink("nowhere.syx", (d.path() / "dangle.syx").c_str()), 0);
       }},
  };
  return cases;
}

class LoadRefused : public Load, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(LoadRefused, ShowsItsTextAndKeepsTheLoadedBanks) {
  const RefusedCase& c = GetParam();
  load_good_and_change_output();
  c.make(dir, good_image);
  // The good load has left its own count in bytes. The marker replaces it, so a refusal before any
  // read is told from one after a read, such as the empty file's 0.
  bytes = -2;

  auto pc = load_named(c.name);
  EXPECT_TRUE(outcome_shown(**pc, c.outcome));
  EXPECT_STREQ(fname, c.name.c_str()) << "the typed name stays";
  EXPECT_EQ(bytes, c.bytes);
  EXPECT_EQ(loadflag, 1);
  EXPECT_EQ(std::memcmp(buff2, good_image.data(), kDumpBytes), 0);
  EXPECT_TRUE(bank_equals(parm, good_bank));
  EXPECT_TRUE(bank_equals(parm2, output_before));
}

TEST_P(LoadRefused, WithoutAnEarlierLoadTheFlagStaysClear) {
  const RefusedCase& c = GetParam();
  c.make(dir, good_image);
  auto pc = load_named(c.name);
  EXPECT_TRUE(outcome_shown(**pc, c.outcome));
  EXPECT_EQ(loadflag, 0);
  // The reset leaves both banks zero, and a refused file must not leave even part of its programs
  // there.
  Bank zeros{};
  EXPECT_TRUE(bank_equals(parm, zeros));
  EXPECT_TRUE(bank_equals(parm2, zeros));
}

// The labels, made into test names, tell the cases apart in the results, so each must stay unique.
INSTANTIATE_TEST_SUITE_P(Files, LoadRefused, ::testing::ValuesIn(refused_cases()),
                         dump_testing::label_name<RefusedCase>);

TEST_F(Load, UnreadableFileCannotBeOpened) {
  load_good_and_change_output();
  const auto path = dir.write("locked.syx", good_image);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Root can read a file whatever its mode, so the checks are wrapped up for check_unprivileged to
  // run.
  const auto load_it = [&] {
    auto pc = load_named("locked.syx");
    EXPECT_TRUE(outcome_shown(**pc, kCannotOpen));
    EXPECT_EQ(loadflag, 1);
    EXPECT_TRUE(bank_equals(parm2, output_before));
  };
  dump_testing::check_unprivileged(dir, load_it);
}

TEST_F(Load, ALaterGoodLoadReplacesEverything) {
  load_good_and_change_output();
  Bank other{};
  fill_bank(other, 2);
  Image other_image = image_of(other);
  // The header is no part of the bank, so a change here is seen only by the comparison of buff2 at
  // the end.
  other_image[1] = 0x11;
  dir.write("other.syx", other_image);
  auto pc = load_named("other.syx");
  EXPECT_TRUE(outcome_shown(**pc, kLoaded));
  EXPECT_TRUE(bank_equals(parm, other));
  EXPECT_TRUE(bank_equals(parm2, other));
  EXPECT_EQ(std::memcmp(buff2, other_image.data(), kDumpBytes), 0);
}

TEST_F(Load, ShortGroupBitsThreeToSixAreIgnored) {
  Image image = good_image;
  // 0x78 is binary 0111 1000, bits 3 to 6. Bit 7 stays clear, since with it the file would be
  // refused as 8-bit data.
  image[kShortGroupOffset] |= 0x78;
  dir.write("bits.syx", image);
  auto pc = load_named("bits.syx");
  EXPECT_TRUE(outcome_shown(**pc, kLoaded));
  EXPECT_TRUE(bank_equals(parm, good_bank));
  EXPECT_EQ(buff2[kShortGroupOffset], image[kShortGroupOffset]) << "the image is the file as read";
}

}  // namespace
