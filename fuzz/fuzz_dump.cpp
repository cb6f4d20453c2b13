// Dump files: any bytes as tempfile.syx, loaded through the load screen
// with the offered name accepted, then checked: the outcome text the format
// calls for, loadflag set only by a good file, both banks and the image
// replaced by a good file and left as they were by any other. Then the
// unpacking on its own over an exactly sized image.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/common.h"
#include "platform/headless.h"
#include "timbrale/bank.h"
#include "timbrale/files.h"
#include "timbrale/state.h"

namespace {

enum class Outcome { WrongLength, EightBitData, SentinelMissing, Loaded };

struct Verdict {
  Outcome outcome = Outcome::WrongLength;
  int first_bad = -1;  // offset of the first byte with bit 7 set, for EightBitData
};

constexpr int kDataBytes = kPrograms * kProgramBytes;

constexpr std::string_view kOutcomeTexts[] = {
    "Not a Valid M1 SYSEX file -- Wrong File Length!!!",
    "SYSEX FILE INVALID - FOUND 8-BIT DATA!!!",
    "SYSEX FILE INVALID - End-of-data Sentinel Not Found!!!",
    " File Successfully Loaded  <Hit Any Key>",
};
constexpr std::string_view kNotFound = "File Does Not Exist!!!";
constexpr std::string_view kNotOpened = "Could Not Open Input File!!!";

// What the dump format says of an image of size bytes.
FUZZ_ORACLE Verdict judge(const std::uint8_t* image, std::size_t size) {
  if (size != static_cast<std::size_t>(kDumpBytes)) return {Outcome::WrongLength};
  for (int offset = kHeaderBytes; offset < kSentinelOffset; ++offset)
    if ((image[offset] & 0x80) != 0) return {Outcome::EightBitData, offset};
  if (image[kSentinelOffset] != kSentinel) return {Outcome::SentinelMissing};
  return {Outcome::Loaded};
}

// Data byte d of the bank (program d / 124, byte d % 124), read straight
// from its place in the image: low seven bits in the group, bit 7 in the
// group's high-bit byte.
FUZZ_ORACLE std::uint8_t data_byte(const std::uint8_t* image, int d) {
  const int group = kHeaderBytes + 8 * (d / 7);
  const int k = d % 7;
  const int high = (image[group] >> k) & 1;
  return static_cast<std::uint8_t>((image[group + k + 1] & 0x7F) | (high << 7));
}

// How many data bytes unpack_bank stores into its bank: all of them unless
// 8-bit data stops it, then those of the groups before the offending one.
FUZZ_ORACLE int stored_bytes(const Verdict& verdict) {
  switch (verdict.outcome) {
    case Outcome::WrongLength:
      return 0;
    case Outcome::EightBitData:
      return 7 * ((verdict.first_bad - kHeaderBytes) / 8);
    default:
      return kDataBytes;
  }
}

// Patterns for the state before a load, and for the bank before unpacking.
FUZZ_ORACLE std::uint8_t before_parm(int d) {
  return static_cast<std::uint8_t>(d * 7 + 0x5A);
}
FUZZ_ORACLE std::uint8_t before_parm2(int d) {
  return static_cast<std::uint8_t>(d * 13 + 0xA5);
}
FUZZ_ORACLE std::uint8_t before_buff2(int i) {
  return static_cast<std::uint8_t>(i * 3 + 0x11);
}

FUZZ_ORACLE std::uint8_t at(const Bank& bank, int d) {
  return static_cast<std::uint8_t>(bank[d / kProgramBytes][d % kProgramBytes]);
}

FUZZ_ORACLE void fill_bank(Bank& bank, std::uint8_t (*pattern)(int)) {
  for (int d = 0; d < kDataBytes; ++d)
    bank[d / kProgramBytes][d % kProgramBytes] = static_cast<std::int8_t>(pattern(d));
}

// Checks a bank after unpacking image: the first `stored` data bytes come
// from the image, the rest are still the pattern they held before.
FUZZ_ORACLE void check_bank(const Bank& bank, const std::uint8_t* image, int stored,
                            std::uint8_t (*pattern)(int), const char* what) {
  for (int d = 0; d < kDataBytes; ++d) {
    const std::uint8_t expected = d < stored ? data_byte(image, d) : pattern(d);
    FUZZ_CHECK(at(bank, d) == expected,
               std::string(what) + ": program " + std::to_string(d / kProgramBytes) + " byte " +
                   std::to_string(d % kProgramBytes) + " is " + std::to_string(at(bank, d)) + ", expected " +
                   std::to_string(expected) + " (" + std::to_string(stored) + " bytes stored)");
  }
}

// A fresh program, with banks and image holding patterns that a load must
// either replace or leave alone.
FUZZ_ORACLE void prepare_state() {
  fuzz::reset_program();
  fill_bank(parm, before_parm);
  fill_bank(parm2, before_parm2);
  for (int i = 0; i < kBufferBytes; ++i) buff2[i] = before_buff2(i);
  saveflag = 1;
  model = 7;
  startarg = 11;
  endtarg = 42;
  seed = 1234;
}

// buff2 holds the file after a good load, and what it held before otherwise.
FUZZ_ORACLE void check_image(const std::uint8_t* data, bool loaded) {
  for (int i = 0; i < kBufferBytes; ++i) {
    const std::uint8_t expected = loaded && i < kDumpBytes ? data[i] : before_buff2(i);
    FUZZ_CHECK(buff2[i] == expected, "buff2[" + std::to_string(i) + "] is " + std::to_string(buff2[i]) +
                                         ", expected " + std::to_string(expected));
  }
}

void check_outcome_text(const platform::Pc& pc, Outcome outcome) {
  const std::string& out = pc.stdout_bytes();
  const std::string_view expected = kOutcomeTexts[static_cast<int>(outcome)];
  FUZZ_CHECK(out.find(expected) != std::string::npos, "outcome text missing: " + std::string(expected));
  for (const std::string_view other : kOutcomeTexts)
    if (other != expected)
      FUZZ_CHECK(out.find(other) == std::string::npos, "wrong outcome text shown: " + std::string(other));
  FUZZ_CHECK(out.find(kNotFound) == std::string::npos, "the written file was not found");
  FUZZ_CHECK(out.find(kNotOpened) == std::string::npos, "the written file was not opened");
}

void load_through_screen(const std::uint8_t* data, std::size_t size) {
  prepare_state();
  fuzz::write_file("tempfile.syx", std::string_view(reinterpret_cast<const char*>(data), size));

  auto* script = new platform::ScriptBackend(platform::parse_keys("{Enter}x"));
  platform::ScopedPc machine{std::unique_ptr<platform::Backend>(script)};
  try {
    loadfile();
  } catch (const platform::KeysExhausted&) {
    fuzz::fail(__FILE__, __LINE__, "loadfile returned", "it wanted more than the name's Enter and one key");
  }
  FUZZ_CHECK(script->keys_left() == 0, "the outcome was not waited for with a key");
  FUZZ_CHECK(std::strcmp(fname, "tempfile.syx") == 0, std::string("name changed to ") + fname);

  const Verdict verdict = judge(data, size);
  check_outcome_text(*machine, verdict.outcome);

  const bool loaded = verdict.outcome == Outcome::Loaded;
  FUZZ_CHECK(loadflag == (loaded ? 1 : 0), "loadflag " + std::to_string(loadflag));
  FUZZ_CHECK(saveflag == 1 && model == 7 && startarg == 11 && endtarg == 42 && seed == 1234,
             "loading changed the generation settings or saveflag");

  // A good load replaces both banks and the image; a failed one leaves
  // every one of them as it was.
  check_bank(parm, data, loaded ? kDataBytes : 0, before_parm, "parm");
  if (loaded) {
    FUZZ_CHECK(std::memcmp(parm, parm2, sizeof parm) == 0, "parm2 differs from parm after a good load");
  } else {
    check_bank(parm2, data, 0, before_parm2, "parm2");
  }
  check_image(data, loaded);
}

FUZZ_ORACLE void check_same(const std::vector<std::uint8_t>& repacked,
                            const std::vector<std::uint8_t>& image) {
  for (int i = 0; i < kDumpBytes; ++i)
    FUZZ_CHECK(repacked[i] == image[i], "repacking differs at offset " + std::to_string(i));
}

// The unpacking alone, over an image of exactly 14179 bytes on the heap so
// that a read past its end is caught; with a repacking of a good image.
void unpack_directly(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> image(kDumpBytes, 0);
  std::copy_n(data, std::min(size, image.size()), image.begin());

  struct Holder {
    Bank bank;
  };
  auto holder = std::make_unique<Holder>();
  fill_bank(holder->bank, before_parm);

  const UnpackResult result = unpack_bank(image.data(), holder->bank);
  const Verdict verdict = judge(image.data(), image.size());
  const UnpackResult expected = verdict.outcome == Outcome::EightBitData      ? UnpackResult::EightBitData
                                : verdict.outcome == Outcome::SentinelMissing ? UnpackResult::SentinelMissing
                                                                              : UnpackResult::Ok;
  FUZZ_CHECK(result == expected, "unpack_bank result " + std::to_string(static_cast<int>(result)));
  check_bank(holder->bank, image.data(), stored_bytes(verdict), before_parm, "unpacked bank");

  if (result != UnpackResult::Ok) return;
  std::vector<std::uint8_t> repacked(kDumpBytes, 0);
  std::copy_n(image.begin(), kHeaderBytes, repacked.begin());
  repacked[kSentinelOffset] = image[kSentinelOffset];
  pack_bank(holder->bank, repacked.data());
  image[kShortGroupOffset] &= 0x07;  // bits 3 to 6 of the short group carry nothing
  check_same(repacked, image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    const fuzz::InScratchDir here;
    load_through_screen(data, size);
  }
  unpack_directly(data, size);
  return 0;
}
