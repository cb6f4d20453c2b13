// Program regeneration: new programs from a model, by a per-byte class table
// and an effect-range table, with a 16-bit pseudo-random step.
#pragma once

#include <cstdint>
#include <ctime>

#include "timbrale/bank.h"

// Class codes of parmax.
constexpr std::int8_t kCopy = 0;           // copied from the model
constexpr std::int8_t kPercent = 1;        // 0 to 99
constexpr std::int8_t kEffectType = 12;    // 0 to 32, but 6, 7, 8 and 27 only from the model
constexpr std::int8_t kFirstEffect = 13;   // bounded by the first effect's type
constexpr std::int8_t kSecondEffect = 14;  // bounded by the second effect's type

constexpr int kEffectTypes = 33;  // effect types 0 to 32 have ranges

extern const std::int8_t parmax[124];               // the class code of each byte position
extern const std::int8_t effect[kEffectTypes][16];  // per effect type: the divisor of each effect parameter

// Whether effect type `type` draws effect-parameter byte y (20 to 35) anew;
// otherwise the byte is the model's. A type outside the table draws none.
bool draws_effect_parameter(int type, int y);
// Effect types a run never draws (6, 7, 8 and 27): a draw of one keeps the
// model's type.
bool is_model_only_type(int type);
// How many values type `type` draws for effect-parameter byte y: n for the
// values 0 to n - 1, or 0 when it draws none.
int effect_parameter_values(int type, int y);

// The generator's rules for one program, without any state: the program
// that the tables and the 16-bit seed make from model. The full-screen
// program's run (run.h), the commands and the mutations all come from here.
Program generated_program(ProgramView from, std::int16_t program_seed);

// The seed chain of a run. A run's first target takes seed_from_clock of the
// clock (the first draw of the C library's example generator seeded with its
// low 16 bits, 0 to 32767, computed here so that it is the same everywhere);
// each further target takes next_seed of the one before, or the clock's
// again when that was 0. chained_seed(previous, clock) is that step, with 0
// as the previous seed for the first target.
std::int16_t seed_from_clock(std::time_t clock);
std::int16_t next_seed(std::int16_t previous);
std::int16_t chained_seed(std::int16_t previous, std::time_t clock);
// The stateless pseudo-random step.
std::int16_t randll(std::int16_t randx);
