// The line reader of the program's text files: at most 79 characters a read,
// the line end kept, CR LF read as one LF, and Ctrl-Z ending the file.
#pragma once

#include <cstdio>

constexpr int kLineBuffer = 80;

class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file) {}
  // Reads the next piece of a line into buffer (kLineBuffer bytes, always
  // terminated). False at the end of the file.
  bool next(char* buffer);

 private:
  int get();
  std::FILE* file_;
  bool ended_ = false;
};
