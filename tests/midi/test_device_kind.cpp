// The program's own terminal is no port, by its own path or as /dev/tty:
// asked in a child that holds a pseudo-terminal as its controlling
// terminal, as a program started in a terminal does. (The other kinds of
// device are tried through the commands, tests/cli/test_ports.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "midi/device_kind.h"

namespace {

// In a child of a session of its own with the terminal at path as its
// controlling terminal: what why_no_port says of path and of /dev/tty,
// one line each.
std::string asked_from_own_terminal(const std::string& path) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int held = open(path.c_str(), O_RDWR);
    if (held < 0 || ioctl(held, TIOCSCTTY, 0) != 0) _exit(126);
    std::string said;
    for (const char* name : {path.c_str(), "/dev/tty"}) {
      const int fd = open(name, O_RDWR | O_NOCTTY);
      said += (fd < 0 ? std::string("not opened") : midi::why_no_port(fd, name)) + "\n";
    }
    if (write(out[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) _exit(126);
    _exit(0);
  }
  close(out[1]);
  std::string said;
  char chunk[256];
  for (ssize_t n; (n = read(out[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<std::size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return said;
}

TEST(DeviceKind, TheProgramsOwnTerminalIsNoPort) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string path = ptsname(master);
  EXPECT_EQ(asked_from_own_terminal(path), "this program's own terminal\nthis program's own terminal\n");
  // Once nothing holds it, it is a port.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(midi::why_no_port(fd, path), "");
  close(fd);
  close(master);
}

}  // namespace
