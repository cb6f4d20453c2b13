#include "midi/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "midi/device_kind.h"
#include "platform/signal_ignored.h"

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
    // Set only once raw mode is in force, so the destructor and drain() leave other descriptors'
    // settings and queues alone.
    terminal_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
}

FdStream::~FdStream() {
  // Needs the descriptor still open, so it comes before close().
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
    // read() gives 0 at end of file, which must not pass for the 0 that means nothing is there
    // yet.
    if (n == 0) return kPortClosed;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

long FdStream::write_some(const std::uint8_t* data, std::size_t size) {
  // A write to a pipe without a reader fails with EPIPE instead of SIGPIPE
  // ending the program; only around the port's writes, so that standard
  // output keeps the default that shell tools have.
  const platform::SignalIgnored quiet(SIGPIPE);
  for (;;) {
    const ssize_t n = write(fd_, data, size);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno == EPIPE) return kPortClosed;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
  }
}

bool FdStream::drain() {
  // tcdrain() fails on anything but a terminal, so other descriptors count as drained.
  if (!terminal_) return true;
  return tcdrain(fd_) == 0 || errno == EINTR;
}

std::string not_a_port(mode_t type) {
  if (S_ISCHR(type) || S_ISFIFO(type)) return "";
  if (S_ISREG(type)) return "a regular file";
  if (S_ISDIR(type)) return "a directory";
  if (S_ISSOCK(type)) return "a socket";
  if (S_ISBLK(type)) return "a block device";
  return "not a device";
}

std::unique_ptr<Stream> open_device(const std::string& path, Direction direction, std::string& why) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    why = std::string("cannot open the MIDI port: ") + std::strerror(errno);
    return nullptr;
  }
  if (const std::string kind = not_a_port(info.st_mode); !kind.empty()) {
    why = "not a MIDI port: " + kind;
    return nullptr;
  }
  const int mode = direction == Direction::In ? O_RDONLY : O_WRONLY;
  const int fd = open(path.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A FIFO opened for writing without waiting is refused while nothing reads it.
    why = std::string("cannot open the MIDI port: ") +
          (errno == ENXIO && S_ISFIFO(info.st_mode) ? "it is a FIFO that nothing reads" : std::strerror(errno));
    return nullptr;
  }
  // The name may have changed hands since the look: what was opened counts.
  // A device is looked at whole only now, through its descriptor: nothing
  // has been written to it, and its modes are as they were.
  std::string opened = fstat(fd, &info) == 0 ? not_a_port(info.st_mode) : "not known";
  if (opened.empty()) opened = why_no_port(fd, path);
  if (!opened.empty()) {
    why = "not a MIDI port: " + opened;
    close(fd);
    return nullptr;
  }
  return std::make_unique<FdStream>(fd);
}

}  // namespace midi
