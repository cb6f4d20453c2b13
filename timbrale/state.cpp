/*
 * Holds the storage of the full-screen program's shared state and sets it back to its starting
 * values. Those values stand twice, in the definitions and in reset_state(), and must be changed
 * together.
 */
#include "timbrale/state.h"

#include <cstring>

std::int8_t parm[kPrograms][kProgramBytes];
std::int8_t parm2[kPrograms][kProgramBytes];
std::uint8_t buff[kBufferBytes];
std::uint8_t buff2[kBufferBytes];
// Twelve characters and the terminator fill the array exactly, so the strcpy in reset_state() has
// no room to spare.
char fname[kFileNameChars] = "tempfile.syx";
const char fxname[kFileNameChars] = "savefile.syx";
char bankname[kFileNameChars] = "";
std::int16_t loadflag = 0;
std::int16_t saveflag = 0;
std::int16_t retcode = 0;
int inhandle = 0;
int outhandl = 0;
std::int32_t bytes = 0;
std::int16_t model = 0;
std::int16_t startarg = 0;
std::int16_t endtarg = 99;
std::int16_t seed = 0;
std::int8_t capparm[kProgramBytes];

void reset_state() {
  std::memset(parm, 0, sizeof parm);
  std::memset(parm2, 0, sizeof parm2);
  std::memset(buff, 0, sizeof buff);
  std::memset(buff2, 0, sizeof buff2);
  std::memset(capparm, 0, sizeof capparm);
  std::strcpy(fname, "tempfile.syx");
  bankname[0] = '\0';
  loadflag = 0;
  saveflag = 0;
  retcode = 0;
  inhandle = 0;
  outhandl = 0;
  bytes = 0;
  model = 0;
  startarg = 0;
  endtarg = 99;
  seed = 0;
}
