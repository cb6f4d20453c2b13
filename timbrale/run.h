// The full-screen program's generation run: the generator's rules
// (generator.h) over the banks and settings of state.h, with the seed chain
// started from the clock.
#pragma once

#include <cstdint>
#include <ctime>

// One generation run over startarg to endtarg from program model of parm.
void doit();
// The same run with the clock reading `clock` seconds, as if the calendar
// time were that: the same banks, settings and clock always give the same
// programs.
void doit_at(std::time_t clock);
// Advances seed for target x, then generates it.
void regen(std::int16_t x);
// Writes row q of parm2 from capparm, the tables and seed: generated_program.
void genset(std::int16_t q);

// The calendar time that seeds the clock source; tests set their own.
using ClockFunction = std::time_t (*)();
void set_clock(ClockFunction clock);
