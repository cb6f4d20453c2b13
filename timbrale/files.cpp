#include "timbrale/files.h"

// Placeholders until loading and saving are built.
void loadfile() {}
void savefile() {}
