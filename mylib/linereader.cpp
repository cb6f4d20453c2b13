/*
 * Opens regular files only and hands out their text in pieces: next fills a buffer from get, which
 * folds line ends over the bytes get_byte counts.
 */
#include "mylib/linereader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kCtrlZ = 0x1A;
}

std::FILE* open_text_file(const char* path) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) close(fd);
  return file;
}

int LineReader::get_byte() {
  if (read_ >= kTextFileLimit) return EOF;
  const int c = std::fgetc(file_);
  if (c != EOF) ++read_;
  return c;
}

int LineReader::get() {
  if (ended_) return EOF;
  int c = get_byte();
  if (c == kCtrlZ) c = EOF;
  if (c == '\r') {
    const int following = get_byte();
    if (following == '\n') {
      c = '\n';
    } else if (following != EOF) {
      std::ungetc(following, file_);
      // The byte put back is counted again when reread; a lone CR is returned as it is.
      --read_;
    }
  }
  // Kept, so that later calls read nothing past a Ctrl-Z.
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
  // An empty line still gives length 1, its LF, so 0 means the end.
  return length > 0;
}
