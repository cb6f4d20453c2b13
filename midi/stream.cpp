#include "midi/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace midi {

FdStream::FdStream(int fd) : fd_(fd) {
  const int flags = fcntl(fd_, F_GETFL);
  if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  if (isatty(fd_) && tcgetattr(fd_, &saved_) == 0) {
    termios raw = saved_;
    cfmakeraw(&raw);
    raw.c_cflag |= CREAD | CLOCAL;  // receive, and ignore modem lines
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    terminal_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
}

FdStream::~FdStream() {
  if (terminal_) tcsetattr(fd_, TCSANOW, &saved_);
  close(fd_);
}

std::vector<pollfd> FdStream::poll_fds(Direction direction) {
  return {pollfd{fd_, static_cast<short>(direction == Direction::In ? POLLIN : POLLOUT), 0}};
}

long FdStream::read_some(std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = read(fd_, data, size);
    if (n > 0) return static_cast<long>(n);
    if (n == 0) return -1;  // the other end is gone
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

long FdStream::write_some(const std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = write(fd_, data, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

bool FdStream::drain() {
  if (!terminal_) return true;
  return tcdrain(fd_) == 0 || errno == EINTR;
}

std::unique_ptr<Stream> open_device(const std::string& path, Direction direction, std::string& why) {
  const int mode = direction == Direction::In ? O_RDONLY : O_WRONLY;
  const int fd = open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    why = std::strerror(EISDIR);
    close(fd);
    return nullptr;
  }
  return std::make_unique<FdStream>(fd);
}

}  // namespace midi
