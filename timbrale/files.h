// The load and save screens of dump files.
#pragma once

// Asks for a file name, checks the file and fills both banks.
void loadfile();
// Asks for a new file name and writes the output bank as a dump file.
void savefile();
