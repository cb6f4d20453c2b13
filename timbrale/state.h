// The program-wide state, shared by the driver, the bank and dump files,
// and the generator. All of it is static storage for the whole run.
#pragma once

#include <cstdint>

constexpr int kPrograms = 100;       // programs in a bank
constexpr int kProgramBytes = 124;   // bytes in a program
constexpr int kNameBytes = 10;       // bytes 0 to 9 of a program are its name
constexpr int kBufferBytes = 14336;  // size of the dump file buffers
constexpr int kDumpBytes = 14179;    // size of a dump file
constexpr int kFileNameChars = 13;   // a file name of 12 characters and a terminator

extern std::int8_t parm[kPrograms][kProgramBytes];   // the bank as loaded
extern std::int8_t parm2[kPrograms][kProgramBytes];  // the output bank
extern std::uint8_t buff[kBufferBytes];              // read buffer for a dump file
extern std::uint8_t buff2[kBufferBytes];             // the dump file image
extern const std::uint8_t bittab[8];                 // masks of a packed group's high-bit byte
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
