// The line reader of the program's text files: at most 79 characters a read,
// the line end kept, CR LF read as one LF, and Ctrl-Z (or kTextFileLimit
// bytes) ending the file.
#pragma once

#include <cstdio>

constexpr int kLineBuffer = 80;
// Bytes read of a text file at most, some fifty times the size of a real
// menu-definition file: the file ends there for the reader.
constexpr long kTextFileLimit = 256 * 1024;

// Opens a text file for reading without waiting on it: only a regular file
// is taken; a FIFO, a device or a directory is a file that cannot be opened.
// nullptr when it cannot be opened.
std::FILE* open_text_file(const char* path);

class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  // Reads the next piece of a line into buffer (kLineBuffer bytes, always
  // terminated). False at the end of the file.
  bool next(char* buffer);

 private:
  int get();
  int get_byte();
  std::FILE* file_;
  long read_ = 0;  // bytes taken from the file so far
  bool ended_ = false;
};
