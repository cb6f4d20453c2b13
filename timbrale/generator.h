// Program regeneration: new programs from a model, by a per-byte class table
// and an effect-range table, with a 16-bit pseudo-random step.
#pragma once

#include <cstdint>
#include <ctime>

// Class codes of parmax.
constexpr std::int8_t kCopy = 0;           // copied from the model
constexpr std::int8_t kPercent = 1;        // 0 to 99
constexpr std::int8_t kEffectType = 12;    // 0 to 32, but 6, 7, 8 and 27 only from the model
constexpr std::int8_t kFirstEffect = 13;   // bounded by the first effect's type
constexpr std::int8_t kSecondEffect = 14;  // bounded by the second effect's type

extern const std::int8_t parmax[124];     // the class code of each byte position
extern const std::int8_t effect[33][16];  // per effect type: the divisor of each effect parameter

// One generation run over startarg to endtarg from program model of parm.
void doit();
// The same run with the clock reading `clock` seconds, as if the calendar
// time were that: the same banks, settings and clock always give the same
// programs.
void doit_at(std::time_t clock);
// Advances seed for target x, then generates it.
void regen(std::int16_t x);
// Writes row q of parm2 from capparm, the tables and seed.
void genset(std::int16_t q);
// The stateless pseudo-random step.
std::int16_t randll(std::int16_t randx);

// The calendar time that seeds the clock source; tests set their own.
using ClockFunction = std::time_t (*)();
void set_clock(ClockFunction clock);
