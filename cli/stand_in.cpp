// timbrale stand-in [--bank FILE]: a stand-in for the instrument, with
// which receive, send and evolve can be tried without one. It opens a
// pseudo-terminal, says its path (the port to give them), and shows what
// arrives there: a dump, checked whole as the load screen checks a file,
// program changes, notes, all notes off and any other message. Like the
// instrument it holds a bank (FILE's at first, then each dump's it takes),
// and sends it as a dump, at a MIDI cable's pace, when it gets a dump
// request (any short system-exclusive message) or a line on its standard
// input (Enter, where it runs in a terminal). Ctrl+C ends it.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "cli/sending.h"
#include "cli/stop_guard.h"
#include "cli/streams.h"
#include "cli/support.h"
#include "cli/terminal_text.h"
#include "cli/transfer_text.h"
#include "midi/framing.h"
#include "midi/short.h"
#include "midi/stop.h"
#include "midi/stream.h"
#include "midi/transfer.h"
#include "timbrale/dumpfile.h"

namespace cli {

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  const char* bank = nullptr;  // the programs it holds at first; none when not given
};

using Row = Option<Settings>;

constexpr OptionTable kOptions({
    Row::file<&Settings::bank>("bank", "FILE",
                               "the dump it holds at first, and sends when asked (default: none until "
                               "one comes)"),
});

constexpr OperandTable<Settings, 0> kOperands;

// A whole system-exclusive message at least this long is taken for a dump
// (and checked as one); a shorter one for a request of the dump.
constexpr std::int32_t kDumpAttempt = kDumpBytes / 2;
// The most bytes of a message shown.
constexpr std::int32_t kShownBytes = 16;
// Notes of one kind that come no further apart than this are a chord, said
// in one line.
constexpr std::chrono::milliseconds kChordGap{200};

// "F0 7D 30 01 4C 00", and " ..." after the first kShownBytes.
std::string hex_bytes(const std::uint8_t* data, std::int32_t count) {
  std::string text;
  for (std::int32_t i = 0; i < std::min(count, kShownBytes); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, "%02X", data[i]);
    text += (i == 0 ? "" : " ") + std::string(byte);
  }
  return count > kShownBytes ? text + " ..." : text;
}

// "84 to 99", "20, 84 to 99", "40, 41": the programs in which two banks differ.
std::string changed_programs(const Bank& before, const Bank& after) {
  std::string text;
  for (int p = 0; p < kPrograms;) {
    if (std::equal(before[p], before[p] + kProgramBytes, after[p])) {
      ++p;
      continue;
    }
    int last = p;
    while (last + 1 < kPrograms && !std::equal(before[last + 1], before[last + 1] + kProgramBytes, after[last + 1]))
      ++last;
    const std::string joint = last == p + 1 ? ", " : " to ";
    text += (text.empty() ? "" : ", ") + std::to_string(p) + (last > p ? joint + std::to_string(last) : "");
    p = last + 1;
  }
  return text;
}

// A line of what happens on the port, on standard output at once: broken
// to the width on a terminal, one line each into a file or a pipe.
void show(const std::string& line) {
  if (isatty(STDOUT_FILENO) == 1)
    put_lines(stdout, line);
  else
    std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// The pseudo-terminal: the master end, which the stand-in reads and
// writes, and the other end held open, so that the port lives on between
// the programs that open it, in raw mode for them.
struct Terminal {
  std::unique_ptr<midi::FdStream> port;
  int held = -1;
  std::string path;

  Terminal() = default;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (held >= 0) close(held);
  }
};

Status open_terminal(Terminal& terminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return input_fault(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
  char path[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, path, sizeof path) != 0) {
    const int error = errno;
    close(master);
    return input_fault(std::string("cannot open a pseudo-terminal: ") + std::strerror(error));
  }
  terminal.port = std::make_unique<midi::FdStream>(master);  // raw mode, for both ends
  terminal.held = open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal.held < 0) return file_fault(path, std::string("cannot be opened: ") + std::strerror(errno));
  termios raw{};
  if (tcgetattr(terminal.held, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(terminal.held, TCSANOW, &raw);
  }
  terminal.path = path;
  return {};
}

// The stand-in at work: what it holds, and the message it is taking.
class StandIn {
 public:
  StandIn(Terminal& terminal, const midi::StopOnInterrupt& stop) : terminal_(terminal), stop_(stop) {}

  // It holds the dump of image (of kDumpBytes, checked), from `from`.
  void hold(const std::uint8_t* image, const Bank& bank, const std::string& from) {
    image_.assign(image, image + kDumpBytes);
    std::copy(&bank[0][0], &bank[0][0] + kPrograms * kProgramBytes, &bank_[0][0]);
    from_ = from;
  }
  const std::string& held_from() const { return from_; }

  // Takes what the port brought.
  void take(const std::uint8_t* data, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) take(data[i]);
    if (count > 0) last_byte_ = Clock::now();
  }

  // When nothing more is there to read: the chord told after a quiet
  // moment; a message begun and silent for the limit inside a message told
  // and dropped.
  void check_quiet() {
    const Clock::duration quiet = Clock::now() - last_byte_;
    if (quiet >= kChordGap) tell_chord();
    if (!framer_.started() || quiet < midi::ReceiveLimits{}.silence) return;
    say("a system-exclusive message stopped after " + std::to_string(framer_.count()) +
        " bytes: nothing came for " + seconds_text(midi::ReceiveLimits{}.silence));
    framer_.reset();
  }
  // How long until check_quiet may have something to say, in milliseconds; -1: no limit.
  int quiet_left() const {
    if (!chord_ && !framer_.started()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        last_byte_ + (chord_ ? kChordGap : midi::ReceiveLimits{}.silence) - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }

  // The chord that came last, in one line, if not told yet.
  void tell_chord() {
    if (!chord_) return;
    const Chord chord = *chord_;
    chord_.reset();
    std::string keys;
    for (const int key : chord.keys) keys += (keys.empty() ? "" : ", ") + std::to_string(key);
    const bool one = chord.keys.size() == 1;
    show(std::string(chord.on ? (one ? "note on " : "notes on ") : (one ? "note off " : "notes off ")) + keys +
         (chord.on ? " at velocity " + std::to_string(chord.velocity) : "") + " on channel " +
         std::to_string(chord.channel));
  }

  // Sends the dump it holds, as the instrument does when its dump is
  // started; false when a stop ended it.
  bool send_held() {
    if (image_.empty()) {
      say("it holds no programs yet: nothing to send (a dump sent to it, or --bank FILE, gives it some)");
      return true;
    }
    const int pace = midi::kWireBytesPerSecond;
    say("sending its programs, those of " + from_ + ": " + std::to_string(kDumpBytes) + " bytes in about " +
         std::to_string((kDumpBytes + pace - 1) / pace) + " seconds");
    const midi::SendReport report =
        midi::send_message(*terminal_.port, image_.data(), kDumpBytes, midi::SendSettings{pace}, stop_.fd(), {});
    if (report.outcome == midi::Sent::Done) {
      show("sent its programs: " + std::to_string(kDumpBytes) + " bytes");
      return true;
    }
    // What no program took is dropped, so that it does not wait for the next one.
    tcflush(terminal_.held, TCIFLUSH);
    if (report.outcome == midi::Sent::Stopped) return false;
    show("nothing took the dump for " + seconds_text(midi::SendSettings{}.stall) + ": stopped after " +
         bytes_of_dump(report.sent) + ", dropped");
    return true;
  }

  // A request that came and is not answered yet.
  bool asked() const { return asked_; }
  void answered() { asked_ = false; }

 private:
  void take(std::uint8_t byte) {
    if (framer_.started()) {
      const midi::Feed fed = framer_.feed(byte);
      if (fed == midi::Feed::Kept || fed == midi::Feed::Ignored) return;
      if (fed == midi::Feed::Ended) {
        whole_message();
        framer_.reset();
        return;
      }
      if (fed == midi::Feed::Full) {
        say("a system-exclusive message longer than " + std::to_string(framer_.capacity()) +
             " bytes: dropped");
        framer_.reset();
        return;
      }
      char status[8];
      std::snprintf(status, sizeof status, "0x%02X", byte);
      say("a system-exclusive message broke off after " + std::to_string(framer_.count()) +
           " bytes: a MIDI status byte (" + status + ") came before its end");
      framer_.reset();
    }
    if (byte == midi::kMessageStart) framer_.feed(byte);
    const std::optional<midi::ShortMessage> message = channel_.feed(byte);
    if (!message) return;
    if (!add_note(*message)) say(described(*message));
  }

  // A line of what came, after the chord before it.
  void say(const std::string& line) {
    tell_chord();
    show(line);
  }

  // A note on or off joins the chord, which a note of another kind (or
  // channel, or velocity) tells first; false for any other message.
  bool add_note(const midi::ShortMessage& message) {
    const int kind = message.bytes[0] & 0xF0;
    if (kind != 0x80 && kind != 0x90) return false;
    const bool on = kind == 0x90 && message.bytes[2] > 0;
    const Chord note{on, (message.bytes[0] & 0x0F) + 1, on ? message.bytes[2] : 0, {message.bytes[1]}};
    if (chord_ && (chord_->on != note.on || chord_->channel != note.channel || chord_->velocity != note.velocity))
      tell_chord();
    if (!chord_)
      chord_ = note;
    else
      chord_->keys.push_back(message.bytes[1]);
    return true;
  }

  void whole_message() {
    const std::int32_t count = framer_.count();
    if (count < kDumpAttempt) {
      asked_ = true;
      say("a dump request: " + hex_bytes(framer_.data(), count));
      return;
    }
    Bank bank;
    if (const LoadOutcome checked = check_dump(framer_.data(), count, bank); checked != LoadOutcome::Loaded) {
      say("a message of " + std::to_string(count) + " bytes that is no dump: " + outcome_text(checked));
      return;
    }
    std::string line = "a dump, checked whole: " + std::to_string(kDumpBytes) + " bytes, header " +
                       hex_bytes(framer_.data(), kHeaderBytes) + "; ";
    if (image_.empty()) {
      line += "it holds 0 " + shown_program_name(bank[0]) + " to 99 " + shown_program_name(bank[99]) + " now";
    } else {
      const std::string changed = changed_programs(bank_, bank);
      line += changed.empty() ? "no program changed" : "programs changed: " + changed;
    }
    say(line);
    hold(framer_.data(), bank, "the last dump it took");
  }

  // "program change 86 (Dark Pad 1) on channel 1", "all notes off on channel 1".
  std::string described(const midi::ShortMessage& message) const {
    const int kind = message.bytes[0] & 0xF0;
    const std::string channel = " on channel " + std::to_string((message.bytes[0] & 0x0F) + 1);
    const int first = message.bytes[1];
    const int second = message.bytes[2];
    switch (kind) {
      case 0xC0: {
        const bool named = !image_.empty() && first < kPrograms;
        return "program change " + std::to_string(first) +
               (named ? " (" + shown_program_name(bank_[first]) + ")" : "") + channel;
      }
      case 0xB0:
        if (first == 123) return "all notes off" + channel;
        return "controller " + std::to_string(first) + " set to " + std::to_string(second) + channel;
      default:
        return "a channel message: " + hex_bytes(message.bytes, static_cast<std::int32_t>(message.size));
    }
  }

  Terminal& terminal_;
  const midi::StopOnInterrupt& stop_;
  std::vector<std::uint8_t> image_;  // the dump it holds; empty: none
  Bank bank_{};
  std::string from_;
  midi::Framer framer_{kBufferBytes};
  midi::ChannelReader channel_;
  Clock::time_point last_byte_{};
  bool asked_ = false;
  // Notes of one kind that came together, not told yet.
  struct Chord {
    bool on = false;
    int channel = 1;
    int velocity = 0;
    std::vector<int> keys;
  };
  std::optional<Chord> chord_;
};

// Lines on standard input: each one asks for the dump. False at its end.
bool read_lines(int& lines) {
  char chunk[256];
  const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
  if (n <= 0) return n < 0 && errno == EINTR;
  lines += static_cast<int>(std::count(chunk, chunk + n, '\n'));
  return true;
}

// Waits on the port, standard input and the stop; shows what comes and
// answers each request, until a stop.
int serve(StandIn& stand_in, Terminal& terminal, const midi::StopOnInterrupt& stop) {
  bool input_open = true;
  for (;;) {
    std::vector<pollfd> fds = terminal.port->poll_fds(midi::Direction::In);
    fds.push_back({stop.fd(), POLLIN, 0});
    if (input_open) fds.push_back({STDIN_FILENO, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), stand_in.quiet_left());
    if (ready < 0 && errno != EINTR) return report(input_fault(std::string("poll: ") + std::strerror(errno)));
    if (stop.asked()) {
      stand_in.tell_chord();
      return kDone;
    }
    std::uint8_t block[4096];
    const long n = terminal.port->read_some(block, sizeof block);
    if (n < 0) return report(file_fault(terminal.path, "the pseudo-terminal failed"));
    stand_in.take(block, static_cast<std::size_t>(n));
    if (n == 0) stand_in.check_quiet();
    int lines = 0;
    if (input_open && fds.back().revents != 0) input_open = read_lines(lines);
    if (stand_in.asked() || lines > 0) {
      stand_in.answered();
      if (!stand_in.send_held()) return kDone;
    }
  }
}

int stand_in_with(int argc, char* argv[], const midi::StopOnInterrupt& stop) {
  Settings settings;
  if (const std::optional<int> status = ended_early(read_command_line(argc, argv, kOptions, kOperands, settings)))
    return *status;
  Terminal terminal;
  StandIn stand_in(terminal, stop);
  if (settings.bank != nullptr) {
    if (const Status none = no_terminal({settings.bank}); !none) return report(none.fault());
    Dump dump;
    if (const Status read = read_checked(settings.bank, dump); !read) return report(read.fault());
    const std::string name = is_standard_stream(settings.bank) ? "standard input" : settings.bank;
    if (const Status wire = sendable(name, dump.image); !wire) return report(wire.fault());
    stand_in.hold(dump.image, dump.bank, shown_name(name));
  }
  if (const Status opened = open_terminal(terminal); !opened) return report(opened.fault());
  show("stand-in for the instrument on " + terminal.path + ": give --port " + terminal.path +
       " to receive, send and evolve. Ctrl+C ends it.");
  show(stand_in.held_from().empty()
           ? "It holds no programs until a dump comes; then a dump request, or Enter here, gets them."
           : "It holds the programs of " + stand_in.held_from() +
                 "; a dump request, or Enter here, gets them.");
  return serve(stand_in, terminal, stop);
}

}  // namespace

OptionsText stand_in_usage() {
  return line_text(kOptions, kOperands);
}

int stand_in(int argc, char* argv[]) {
  return with_stop_guard(argc, argv, stand_in_with);
}

}  // namespace cli
