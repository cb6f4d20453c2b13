#include "timbrale/generator.h"

#include <cstdlib>

// clang-format off
const std::int8_t parmax[124] = {
    0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 0-10: name and byte 10
    12, 12,                                                // 11-12: the two effect types
    0,  0,  0,  0,  0,  0,  0,                             // 13-19
    13, 13, 13, 13, 13, 13, 13, 13,                        // 20-27: first effect's parameters
    14, 14, 14, 14, 14, 14, 14, 14,                        // 28-35: second effect's parameters
    1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 36-46
    1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 47-57
    1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 58-68
    1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 69-79
    1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 80-90
    1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 91-101
    1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 102-112
    1,  1,  0,  0,  0,  0,  0,  0,  0,  0,  0,             // 113-123
};

// Row: effect type. Columns 0-7 bound bytes 20-27, columns 8-15 (the same
// values) bytes 28-35. A negative divisor bounds by its magnitude, since the
// random value is never negative; 0 keeps the model's byte.
const std::int8_t effect[kEffectTypes][16] = {
    {98, 0, 100, -55, 100, 0, 0, 0, 98, 0, 100, -55, 100, 0, 0, 0},          // 0
    {98, 0, 100, -55, 100, 0, 0, 0, 98, 0, 100, -55, 100, 0, 0, 0},          // 1
    {98, 0, 100, -55, 100, 0, 0, 0, 98, 0, 100, -55, 100, 0, 0, 0},          // 2
    {98, 0, 100, -55, 100, 0, 0, 0, 98, 0, 100, -55, 100, 0, 0, 0},          // 3
    {98, 0, 100, -55, 100, 0, 0, 0, 98, 0, 100, -55, 100, 0, 0, 0},          // 4
    {98, 0, 100, -55, 100, 0, 0, 0, 98, 0, 100, -55, 100, 0, 0, 0},          // 5
    {71, -55, 0, 0, 0, 0, 0, 0, 71, -55, 0, 0, 0, 0, 0, 0},                  // 6
    {71, -55, 0, 0, 0, 0, 0, 0, 71, -55, 0, 0, 0, 0, 0, 0},                  // 7
    {71, -55, 0, 0, 0, 0, 0, 0, 71, -55, 0, 0, 0, 0, 0, 0},                  // 8
    {-13, 2, 0, 100, -13, 2, 0, 0, -13, 2, 0, 100, -13, 2, 0, 0},            // 9
    {-13, 2, 0, 100, -13, 2, 0, 0, -13, 2, 0, 100, -13, 2, 0, 0},            // 10
    {100, -39, 0, 0, -55, 0, 0, 0, 100, -39, 0, 0, -55, 0, 0, 0},            // 11
    {100, -39, 0, 0, -55, 0, 0, 0, 100, -39, 0, 0, -55, 0, 0, 0},            // 12
    {100, -39, 0, 0, -55, 0, 0, 0, 100, -39, 0, 0, -55, 0, 0, 0},            // 13
    {100, -39, 0, 0, -55, 0, 0, 0, 100, -39, 0, 0, -55, 0, 0, 0},            // 14
    {100, -39, 0, 0, 100, 0, 0, 0, 100, -39, 0, 0, 100, 0, 0, 0},            // 15
    {100, -39, 0, 0, 100, 0, 0, 0, 100, -39, 0, 0, 100, 0, 0, 0},            // 16
    {100, -39, 0, 0, 0, 0, 0, 0, 100, -39, 0, 0, 0, 0, 0, 0},                // 17
    {100, -39, 0, 0, 0, 0, 0, 0, 100, -39, 0, 0, 0, 0, 0, 0},                // 18
    {3, 0, 0, 0, 3, 3, 0, 0, 3, 0, 0, 0, 3, 3, 0, 0},                        // 19
    {3, 0, 100, 100, 0, 0, 0, 0, 3, 0, 100, 100, 0, 0, 0, 0},                // 20
    {0, 0, 100, 100, 0, 0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0},                // 21
    {0, 10, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0},                      // 22
    {100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0},                    // 23
    {100, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0},                    // 24
    {-13, 2, 0, 100, 98, 0, 100, -105, -13, 2, 0, 100, 98, 0, 100, -105},    // 25
    {-13, 2, 0, 100, 98, 0, 100, -105, -13, 2, 0, 100, 98, 0, 100, -105},    // 26
    {-13, 2, 0, 100, 31, -105, 0, 0, -13, 2, 0, 100, 31, -105, 0, 0},        // 27
    {-13, 2, 0, 100, -13, 2, 0, 100, -13, 2, 0, 100, -13, 2, 0, 100},        // 28
    {-13, 2, 0, 100, 100, 0, 0, 0, -13, 2, 0, 100, 100, 0, 0, 0},            // 29
    {-13, 2, 0, 100, 100, 0, 0, 0, -13, 2, 0, 100, 100, 0, 0, 0},            // 30
    {-13, 2, 0, 100, 100, 0, 0, 0, -13, 2, 0, 100, 100, 0, 0, 0},            // 31
    {-13, 2, 0, 100, 100, 0, 0, 0, -13, 2, 0, 100, 100, 0, 0, 0},            // 32
};
// clang-format on

namespace {

constexpr int kFirstEffectByte = 20;  // byte of effect column 0
constexpr int kFirstTypeByte = 11;
constexpr int kSecondTypeByte = 12;

// All generator arithmetic is 16-bit and wraps: v modulo 65536, read as signed.
std::int16_t wrap16(int v) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

// The low 8 bits of v, as a bank stores them.
std::int8_t low8(int v) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(v & 0xFF));
}

// Remainder of the truncating division: it has the sign of a.
int rem(int a, int b) {
  return a % b;
}

// The random value of byte position k of a program generated with seed.
int r(std::int16_t program_seed, int k) {
  return randll(wrap16(program_seed + k));
}

// The value of effect-parameter byte y for effect type `type`. A type outside
// the table (a model byte the draw fell back to) has no ranges: the byte
// keeps the model's value, as for a table entry of 0.
int effect_parameter(ProgramView from, std::int16_t program_seed, std::int8_t type, int y) {
  if (!draws_effect_parameter(type, y)) return from[y];
  return rem(r(program_seed, y), effect[type][y - kFirstEffectByte]);
}

}  // namespace

bool draws_effect_parameter(int type, int y) {
  const int column = y - kFirstEffectByte;
  if (type < 0 || type >= kEffectTypes || column < 0 || column >= 16) return false;
  return effect[type][column] != 0;
}

bool is_model_only_type(int t) {
  return t == 6 || t == 7 || t == 8 || t == 27;
}

int effect_parameter_values(int type, int y) {
  if (!draws_effect_parameter(type, y)) return 0;
  return std::abs(effect[type][y - kFirstEffectByte]);
}

std::int16_t randll(std::int16_t randx) {
  std::int16_t v = wrap16(randx * 25173 + 13849);
  if (v < 1) v = wrap16(-v);  // -32768 stays -32768
  return v;
}

std::int16_t seed_from_clock(std::time_t clock) {
  std::uint32_t next = static_cast<std::uint32_t>(clock) & 0xFFFFu;
  next = next * 1103515245u + 12345u;
  return static_cast<std::int16_t>((next / 65536u) % 32768u);
}

std::int16_t next_seed(std::int16_t previous) {
  return wrap16(rem(randll(wrap16(previous + 999)), 32000));
}

std::int16_t chained_seed(std::int16_t previous, std::time_t clock) {
  return previous == 0 ? seed_from_clock(clock) : next_seed(previous);
}

Program generated_program(ProgramView from, std::int16_t program_seed) {
  Program row{};
  for (int y = 0; y < kProgramBytes; ++y) {
    int value = 0;
    switch (parmax[y]) {
      case kPercent:
        value = rem(r(program_seed, y), 100);
        break;
      case kEffectType: {
        const int t = rem(r(program_seed, y), kEffectTypes);
        value = is_model_only_type(t) ? from[y] : t;
        break;
      }
      // Bytes 11 and 12 were written above, so they hold the new types.
      case kFirstEffect:
        value = effect_parameter(from, program_seed, row[kFirstTypeByte], y);
        break;
      case kSecondEffect:
        value = effect_parameter(from, program_seed, row[kSecondTypeByte], y);
        break;
      case kCopy:
      default:
        value = from[y];
        break;
    }
    row[y] = low8(value);
  }
  return row;
}
