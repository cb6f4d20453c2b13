// mkdemo <file>: writes the demo bank as a dump file. An existing file is
// never replaced: the bank goes to a temporary file beside it, which is then
// linked to the name, and the link fails if the name has appeared meanwhile.
// When the file is already there it is left as it is (only its time stamp is
// renewed, so that the build sees it as up to date).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/demo_bank.h"

namespace {

bool same_contents(const char* path, const std::vector<std::uint8_t>& image) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> contents((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
  return contents == image;
}

bool write_all(int fd, const std::vector<std::uint8_t>& image) {
  std::size_t done = 0;
  while (done < image.size()) {
    const ssize_t n = write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes a temporary file next to path and links it to path. Returns 0, or
// the errno of the step that failed; EEXIST when path exists.
int write_new_file(const char* path, const std::vector<std::uint8_t>& image) {
  std::string temporary = std::string(path) + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return errno;
  int error = 0;
  if (!write_all(fd, image)) error = errno != 0 ? errno : EIO;
  if (fchmod(fd, 0644) != 0 && error == 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && link(temporary.c_str(), path) != 0) error = errno;
  unlink(temporary.c_str());
  return error;
}

void keep_existing(const char* path, const std::vector<std::uint8_t>& image) {
  if (!same_contents(path, image))
    std::fprintf(stderr,
                 "mkdemo: %s is not the demo bank; left as it is (remove it to get the demo bank back)\n",
                 path);
  utimensat(AT_FDCWD, path, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo <file>\n");
    return 2;
  }
  const char* path = argv[1];
  const std::vector<std::uint8_t> image = make_demo_image();

  struct stat status;
  if (lstat(path, &status) == 0) {
    keep_existing(path, image);
    return 0;
  }
  const int error = write_new_file(path, image);
  if (error == EEXIST) {
    keep_existing(path, image);
    return 0;
  }
  if (error != 0) {
    std::fprintf(stderr, "mkdemo: cannot write %s: %s\n", path, std::strerror(error));
    return 1;
  }
  return 0;
}
