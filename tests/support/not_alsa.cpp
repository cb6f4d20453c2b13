// A shared library under ALSA's library's file name that holds none of
// ALSA's functions: a folder with it first on LD_LIBRARY_PATH makes the
// program find an ALSA library it cannot use.
extern "C" int timbrale_not_alsa() {
  return 0;
}
