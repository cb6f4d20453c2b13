#include "tools/demo_bank.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Grouped by kind of sound, as a bank on an instrument often is.
// clang-format off
constexpr std::string_view kNames[kPrograms] = {
    // pads
    "Warm Pad 1", "Warm Pad 2", "Glass Pad", "Dark Pad", "Choir Pad",
    "Slow Sweep", "Air Pad", "Silk Pad", "Dream Pad", "Pad Layer",
    // strings
    "Strings 1", "Strings 2", "Slow Str", "Pizzicato", "Cello Solo",
    "Violin", "Str Ensmbl", "Tremolo", "Orchestra", "Warm Str",
    // brass
    "Brass 1", "Brass 2", "Horns", "Trumpet", "Soft Brass",
    "Trombone", "Sax Breath", "Flugel",
    // bells and mallets
    "Glass Bell", "Tubular", "Marimba", "Vibes", "Celesta",
    "Music Box", "Kalimba", "Glock", "Chimes", "Bell Pad",
    // keyboards
    "Piano 1", "Piano 2", "E.Piano 1", "E.Piano 2", "Clav",
    "Harpsichrd", "Toy Piano", "Soft Keys", "Tine Piano", "Bright Pno",
    // organs
    "Organ 1", "Organ 2", "Pipe Organ", "Jazz Organ", "Rock Organ",
    "Reed Organ", "Perc Organ", "Church",
    // basses
    "Fat Bass", "Pick Bass", "Fretless", "Slap Bass", "Synth Bass",
    "Sub Bass", "Acid Bass", "Wood Bass", "Round Bass", "Bass Pluck",
    // leads
    "Mono Lead", "Saw Lead", "Square Ld", "Sync Lead", "Soft Lead",
    "Whistle", "Flute Lead", "Solo Synth", "Hard Lead", "Lead Glide",
    // plucked
    "Nylon Gtr", "Steel Gtr", "Jazz Gtr", "Harp", "Koto",
    "Sitar", "Banjo", "Mandolin",
    // voices
    "Voices", "Choir", "Ooh Aah", "Breath Vox", "Angels", "Humming",
    // winds
    "Flute", "Oboe", "Clarinet", "Pan Pipes",
    // drums and effects
    "Drum Kit", "Percussion", "Noise Wash", "Wind FX", "Space FX", "Thunder",
};
// clang-format on

constexpr bool names_fit() {
  return std::all_of(std::begin(kNames), std::end(kNames), [](std::string_view name) {
    return !name.empty() && name.size() <= static_cast<std::size_t>(kNameBytes);
  });
}
static_assert(names_fit(), "every demo name has 1 to 10 characters");

constexpr int kEffectTypes = 33;  // effect types 0 to 32
constexpr int kBlocks = 8;        // bytes 36 to 123: eight blocks of eleven
constexpr int kBlockBytes = 11;
constexpr int kFirstBlock = 36;

// A fixed linear congruential sequence per program: the same bank on every
// build, and no two programs alike.
class Sequence {
 public:
  explicit Sequence(int program)
      : state_(0x9E3779B9u ^ (static_cast<std::uint32_t>(program) * 2654435761u)) {}
  // A value from 0 to limit - 1.
  int next(int limit) {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<int>((state_ >> 16) % static_cast<std::uint32_t>(limit));
  }

 private:
  std::uint32_t state_;
};

void make_program(int p, std::int8_t* program) {
  Sequence values(p);
  const std::string_view name = kNames[p];
  std::memset(program, ' ', kNameBytes);
  std::memcpy(program, name.data(), name.size());

  program[10] = static_cast<std::int8_t>(values.next(3));
  // Both effect types step through every type from 0 to 32 over the bank.
  program[11] = static_cast<std::int8_t>((p * 7 + 3) % kEffectTypes);
  program[12] = static_cast<std::int8_t>((p * 11 + 20) % kEffectTypes);
  for (int b = 13; b < kFirstBlock; ++b) program[b] = static_cast<std::int8_t>(values.next(100));

  for (int block = 0; block < kBlocks; ++block) {
    std::int8_t* bytes_of_block = program + kFirstBlock + block * kBlockBytes;
    for (int b = 0; b < kBlockBytes; ++b) bytes_of_block[b] = static_cast<std::int8_t>(values.next(100));
    // A signed offset of -12 to +12: the negative ones have bit 7 set, which
    // the packed groups carry in their high-bit bytes.
    bytes_of_block[3] = static_cast<std::int8_t>(values.next(25) - 12);
  }
}

}  // namespace

void make_demo_bank(Bank& bank) {
  for (int p = 0; p < kPrograms; ++p) make_program(p, bank[p]);
}

std::vector<std::uint8_t> make_demo_image() {
  Bank bank;
  make_demo_bank(bank);
  std::vector<std::uint8_t> image(kDumpBytes, 0);
  std::copy(std::begin(kDemoHeader), std::end(kDemoHeader), image.begin());
  pack_bank(bank, image.data());
  image[kSentinelOffset] = kSentinel;
  return image;
}
