#include "mylib/linereader.h"

namespace {
constexpr int kCtrlZ = 0x1A;
}

int LineReader::get() {
  if (ended_) return EOF;
  int c = std::fgetc(file_);
  if (c == kCtrlZ) c = EOF;
  if (c == '\r') {
    const int following = std::fgetc(file_);
    if (following == '\n') {
      c = '\n';
    } else if (following != EOF) {
      std::ungetc(following, file_);
    }
  }
  if (c == EOF) ended_ = true;
  return c;
}

bool LineReader::next(char* buffer) {
  int length = 0;
  while (length < kLineBuffer - 1) {
    const int c = get();
    if (c == EOF) break;
    buffer[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[length] = '\0';
  return length > 0;
}
