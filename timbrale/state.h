// The full-screen program's state, shared by its driver, its load and save
// screens, its set-up screen and its generation run. All of it is static
// storage for the whole run; the core (bank.h, dumpfile.h, generator.h and
// the rest of timbrale_bank) never touches it.
#pragma once

#include <cstdint>

#include "timbrale/dumpformat.h"

constexpr int kFileNameChars = 13;  // a file name of 12 characters and a terminator

extern std::int8_t parm[kPrograms][kProgramBytes];   // the bank as loaded
extern std::int8_t parm2[kPrograms][kProgramBytes];  // the output bank
extern std::uint8_t buff[kBufferBytes];              // read buffer for a dump file
extern std::uint8_t buff2[kBufferBytes];             // the dump file image
extern char fname[kFileNameChars];                   // the name typed last at a load or save prompt
extern const char fxname[kFileNameChars];            // the name offered at every save
extern char bankname[kFileNameChars];                // the banks' file: the last name loaded or saved
extern std::int16_t loadflag;                        // nonzero: a dump file is loaded and the banks are valid
extern std::int16_t saveflag;                        // nonzero: generated programs have not been saved
extern std::int16_t retcode;                         // the code last returned by the menu engine
extern int inhandle;                                 // file descriptor of the dump file being read
extern int outhandl;                                 // file descriptor of the dump file being written
extern std::int32_t bytes;                           // byte count of the last read or write of a dump file
extern std::int16_t model;                           // the model program
extern std::int16_t startarg;                        // the first target program
extern std::int16_t endtarg;                         // the last target program
extern std::int16_t seed;                            // state of the generator's random sequence
extern std::int8_t capparm[kProgramBytes];           // the model, copied at the start of each run

// Puts every item back to its initial value.
void reset_state();
