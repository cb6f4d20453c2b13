#include "midi/device_kind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace midi {

namespace {

// The device numbers of the terminals that are never a port.
constexpr unsigned kConsoleMajor = 4;       // tty0 to tty63: the virtual consoles
constexpr unsigned kLastConsoleMinor = 63;  // ttyS0 on: serial ports
constexpr unsigned kAuxMajor = 5;           // /dev/tty, /dev/console, /dev/ptmx
constexpr unsigned kOwnTerminalMinor = 0;
constexpr unsigned kSystemConsoleMinor = 1;
constexpr unsigned kMultiplexerMinor = 2;

// A small file read whole (a /proc or /sys file), or empty.
std::string read_small(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char text[4096];
  std::size_t size = 0;
  for (ssize_t n; size < sizeof text && (n = read(fd, text + size, sizeof text - size)) > 0;)
    size += static_cast<std::size_t>(n);
  close(fd);
  return std::string(text, size);
}

// What /proc/PID/stat says of a process: its name, its session and its
// controlling terminal (0: none).
struct ProcessStat {
  std::string name;
  long session = 0;
  dev_t terminal = 0;
};

// The terminal of field 7 (tty_nr), as the kernel packs its numbers: the
// minor's low byte in bits 0 to 7, the major in bits 8 to 19, the minor's
// other bits from bit 20.
dev_t terminal_of(unsigned long tty_nr) {
  if (tty_nr == 0) return 0;
  return makedev((tty_nr >> 8) & 0xFFF, (tty_nr & 0xFF) | ((tty_nr >> 12) & 0xFFF00));
}

// The name stands in parentheses and may hold blanks and parentheses
// itself: the fields after it begin after the last ')'.
std::optional<ProcessStat> parse_stat(const std::string& text) {
  const std::size_t open_at = text.find('(');
  const std::size_t close_at = text.rfind(')');
  if (open_at == std::string::npos || close_at == std::string::npos || close_at < open_at) return std::nullopt;
  ProcessStat stat;
  for (const char c : text.substr(open_at + 1, close_at - open_at - 1))
    stat.name += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  // state, ppid, pgrp, session, tty_nr
  const char* at = text.c_str() + close_at + 1;
  char* end = nullptr;
  while (*at == ' ') ++at;
  if (*at == '\0') return std::nullopt;
  ++at;  // the state, one letter
  long fields[4] = {};
  for (long& field : fields) {
    field = std::strtol(at, &end, 10);
    if (end == at) return std::nullopt;
    at = end;
  }
  stat.session = fields[2];
  stat.terminal = terminal_of(static_cast<unsigned long>(fields[3]) & 0xFFFFFFFFu);
  return stat;
}

std::optional<ProcessStat> stat_of(const std::string& process) {
  return parse_stat(read_small(("/proc/" + process + "/stat").c_str()));
}

bool all_digits(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name)
    if (*name < '0' || *name > '9') return false;
  return true;
}

// The kernel's name of a character device ("snd/midiC1D0", "null"), from
// sysfs; where sysfs cannot tell, the path's target under /dev.
std::string device_name(dev_t device, const std::string& path) {
  const std::string uevent = read_small(
      ("/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/uevent")
          .c_str());
  constexpr std::string_view kKey = "DEVNAME=";
  if (const std::size_t at = uevent.find(kKey); at != std::string::npos) {
    const std::size_t begin = at + kKey.size();
    return uevent.substr(begin, uevent.find('\n', begin) - begin);
  }
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return "";
  const std::string_view target(resolved);
  return std::string(target.starts_with("/dev/") ? target.substr(5) : target);
}

// Whether name goes on with one or more digits from at, to its end or to
// the letter `then`; where they end.
bool digits_from(std::string_view name, std::size_t& at, char then) {
  const std::size_t begin = at;
  while (at < name.size() && name[at] >= '0' && name[at] <= '9') ++at;
  if (at == begin) return false;
  if (then == '\0') return at == name.size();
  return at < name.size() && name[at++] == then;
}

// ALSA's raw MIDI devices (snd/midiC1D0) and OSS's (midi0, amidi0, dmmidi0).
bool is_midi_device(std::string_view name) {
  std::size_t at = 0;
  if (name.starts_with("snd/midiC")) {
    at = 9;
    return digits_from(name, at, 'D') && digits_from(name, at, '\0');
  }
  for (const std::string_view prefix : {"midi", "amidi", "dmmidi"}) {
    if (!name.starts_with(prefix)) continue;
    at = prefix.size();
    return digits_from(name, at, '\0');
  }
  return false;
}

// Why a terminal device is no port: one of the kernel's own, or one that
// a program holds as its controlling terminal; empty when none is.
std::string why_no_terminal_port(dev_t device) {
  if (major(device) == kAuxMajor) {
    if (minor(device) == kOwnTerminalMinor) return "this program's own terminal";
    if (minor(device) == kSystemConsoleMinor) return "the system console";
    if (minor(device) == kMultiplexerMinor) return "the pseudo-terminal multiplexer";
  }
  const std::optional<ProcessStat> own = stat_of("self");
  if (own && own->terminal == device) return "this program's own terminal";
  if (const std::optional<Holder> holder = holder_of(device))
    return "the terminal of " + holder->name + " (pid " + std::to_string(holder->pid) + ")";
  if (major(device) == kConsoleMajor && minor(device) <= kLastConsoleMinor) return "a virtual console";
  return "";
}

}  // namespace

std::optional<Holder> holder_of(dev_t device) {
  struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
  };
  const std::unique_ptr<DIR, DirClose> proc(opendir("/proc"));
  if (!proc) return std::nullopt;
  std::optional<Holder> found;
  bool leader = false;
  while (const dirent* entry = readdir(proc.get())) {
    if (!all_digits(entry->d_name)) continue;
    const std::optional<ProcessStat> stat = stat_of(entry->d_name);
    if (!stat || stat->terminal != device) continue;
    const int pid = std::atoi(entry->d_name);
    const bool leads = stat->session == pid;
    if (found && (leader || (!leads && pid > found->pid))) continue;
    found = Holder{pid, stat->name};
    leader = leads;
  }
  return found;
}

std::string why_no_port(int fd, const std::string& path) {
  struct stat info;
  if (fstat(fd, &info) != 0) return "not known";
  if (S_ISFIFO(info.st_mode)) return "";
  if (!S_ISCHR(info.st_mode)) return "not a device";
  if (isatty(fd) == 1) return why_no_terminal_port(info.st_rdev);
  if (is_midi_device(device_name(info.st_rdev, path))) return "";
  return "no MIDI, serial or pseudo-terminal device";
}

}  // namespace midi
