// A MIDI port as a byte stream: what the transfer needs of a port, whatever
// is behind it (an ALSA raw MIDI device, a serial port, a pseudo-terminal,
// a pipe in the tests). Every operation returns at once; waiting is done by
// polling the stream's descriptors.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace midi {

enum class Direction { In, Out };

// What read_some and write_some return when the other end is gone: a pipe
// or FIFO without its reader or writer.
constexpr long kPortClosed = -2;

class Stream {
 public:
  virtual ~Stream() = default;
  // The descriptors to poll before reading or writing, set up for it.
  virtual std::vector<pollfd> poll_fds(Direction direction) = 0;
  // Reads what is there: the count, 0 when nothing is there yet, -1 when
  // the port failed, kPortClosed when it was closed at the other end.
  virtual long read_some(std::uint8_t* data, std::size_t size) = 0;
  // Writes what the port takes now: the count (0 when it is full), -1 when
  // the port failed, kPortClosed when nothing reads it any more.
  virtual long write_some(const std::uint8_t* data, std::size_t size) = 0;
  // Waits until everything written has left; false when the port failed.
  virtual bool drain() = 0;
};

// A stream on a file descriptor, which it owns and closes. A terminal (a
// serial port, a pseudo-terminal) is put in raw mode while the stream
// lives, so that no byte is changed, held back or echoed.
class FdStream : public Stream {
 public:
  explicit FdStream(int fd);
  ~FdStream() override;
  FdStream(const FdStream&) = delete;
  FdStream& operator=(const FdStream&) = delete;

  std::vector<pollfd> poll_fds(Direction direction) override;
  long read_some(std::uint8_t* data, std::size_t size) override;
  long write_some(const std::uint8_t* data, std::size_t size) override;
  bool drain() override;

 private:
  int fd_;
  bool terminal_ = false;
  termios saved_{};
};

// Whether a file of this type can be a port: a character device (a MIDI
// device, a serial port, a pseudo-terminal) or a FIFO. Anything else (a
// regular file, a directory, a socket) is refused: writing a dump into a
// file is not sending it. Empty when it can; otherwise what it is instead.
std::string not_a_port(mode_t type);

// Opens a device file as a port for the given direction, without waiting
// on it; a file that cannot be a port is refused before it is opened, and
// a device that is no port (device_kind.h) once it is, before anything is
// written to it or its modes are changed. On
// failure returns null and says why in why (a whole sentence part, such as
// "not a MIDI port: a regular file").
std::unique_ptr<Stream> open_device(const std::string& path, Direction direction, std::string& why);

}  // namespace midi
