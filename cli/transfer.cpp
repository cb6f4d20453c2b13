#include "cli/transfer.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "cli/cli.h"
#include "cli/support.h"
#include "midi/ports.h"
#include "midi/testhooks.h"
#include "timbrale/dumpfile.h"

namespace cli {

namespace {

constexpr int kBarWidth = 30;
constexpr int kShortestBar = 5;
constexpr const char* kLongestLeft = "  99:59 left";
constexpr int kPlainWidth = 80;                           // standard error not a terminal
constexpr auto kRedraw = std::chrono::milliseconds(100);  // no more often than this

std::string names_of(const std::vector<midi::Port>& ports) {
  std::string names;
  for (const midi::Port& port : ports) names += (names.empty() ? "" : ", ") + port.name;
  return names;
}

const char* way(midi::Direction direction) {
  return direction == midi::Direction::In ? "receive from" : "send to";
}

// The columns the character at text[i] takes and its length in bytes; a
// byte that is not text in the locale counts as one column.
void next_character(const std::string& text, std::size_t i, std::mbstate_t& state, int& columns,
                    std::size_t& length) {
  wchar_t wide = 0;
  const std::size_t n = std::mbrtowc(&wide, text.data() + i, text.size() - i, &state);
  if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
    state = std::mbstate_t{};
    columns = 1;
    length = 1;
    return;
  }
  columns = std::max(0, wcwidth(wide));
  length = n;
}

int columns_of(const std::string& text) {
  std::mbstate_t state{};
  int total = 0;
  for (std::size_t i = 0; i < text.size();) {
    int columns = 0;
    std::size_t length = 0;
    next_character(text, i, state, columns, length);
    total += columns;
    i += length;
  }
  return total;
}

// The words of text, split at blanks.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

// A word longer than a line, in pieces of at most width columns.
std::vector<std::string> pieces_of(const std::string& word, int width) {
  std::vector<std::string> pieces(1);
  std::mbstate_t state{};
  int used = 0;
  for (std::size_t i = 0; i < word.size();) {
    int columns = 0;
    std::size_t length = 0;
    next_character(word, i, state, columns, length);
    if (used + columns > width && used > 0) {
      pieces.emplace_back();
      used = 0;
    }
    pieces.back().append(word, i, length);
    used += columns;
    i += length;
  }
  return pieces;
}

std::string sent_so_far(std::int32_t done) {
  return std::to_string(done) + " of " + std::to_string(kDumpBytes) + " bytes";
}

// The error line of a send that did not take the whole dump.
std::string what_went_wrong(const midi::SendReport& report) {
  const std::string ended = report.ended ? "" : "; the message could not be ended with 0xF7";
  switch (report.outcome) {
    case midi::Sent::Done:
      break;
    case midi::Sent::Stopped:
      if (report.sent == 0) return "stopped before anything was sent";
      return "stopped after " + sent_so_far(report.sent) +
             (report.ended ? "; the message was ended there with 0xF7" : ended);
    case midi::Sent::Stalled:
      return "the MIDI port took nothing for " + std::to_string(midi::SendSettings{}.stall.count() / 1000) +
             " seconds; stopped after " + sent_so_far(report.sent) +
             (report.ended ? "; the message was ended there with 0xF7" : ended);
    case midi::Sent::PortFailed:
      return "the MIDI port failed after " + sent_so_far(report.sent) + ended;
    case midi::Sent::PortClosed:
      return "the MIDI port was closed at its other end after " + sent_so_far(report.sent) + ended;
  }
  return "";
}

}  // namespace

std::optional<int> read_transfer_line(int argc, char* argv[], const NumberRange& range, const char* operand,
                                      TransferSettings& settings) {
  enum Option : int { kHelp = 'h', kPort = 256, kNumber };
  const option options[] = {
      {"port", required_argument, nullptr, kPort},
      {range.name, required_argument, nullptr, kNumber},
      {"help", no_argument, nullptr, kHelp},
      {nullptr, 0, nullptr, 0},
  };
  const std::string number_name = std::string("--") + range.name;
  optind = 0;
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, ":h", options, nullptr)) != -1;) {
    if (c == kHelp) return command_help(argv[0]);
    if (c == kPort) {
      settings.port = optarg;
    } else if (c == kNumber) {
      const std::optional<int> value = option_number(number_name.c_str(), optarg, range.low, range.high);
      if (!value) return kTrouble;
      settings.number = *value;
    } else {
      return option_error(c, argv, options);
    }
  }
  if (const std::optional<int> status = operands_error(argc, argv, 1, operand)) return status;
  if (*argv[optind] == '\0') return usage_error(std::string(argv[0]) + ": the FILE name is empty");
  if (settings.port != nullptr && *settings.port == '\0')
    return usage_error(std::string(argv[0]) + ": the --port name is empty");
  return std::nullopt;
}

std::string no_midi_reason(const midi::PortList& list) {
  return list.missing.empty() ? "ALSA finds no sound card or MIDI interface" : list.missing;
}

int with_stop_guard(int argc, char* argv[],
                    int (*command)(int argc, char* argv[], const midi::StopOnInterrupt& stop)) {
  int status = kFault;
  int signal = 0;
  {
    const midi::StopOnInterrupt stop;
    status = command(argc, argv, stop);
    signal = stop.signal();
  }
  midi::end_as_signalled(signal);
  return status;
}

std::unique_ptr<midi::Stream> open_chosen_port(const char* given, midi::Direction direction,
                                               std::string& name, int& status) {
  status = kFault;
  if (given != nullptr) {
    name = given;
    const std::string missing = midi::is_device_path(name) ? "" : midi::alsa_missing();
    if (!missing.empty()) {
      fail("", "no MIDI system here: " + missing + "; give a device file with --port");
      return nullptr;
    }
  } else {
    const midi::PortList list = midi::list_ports();
    const std::vector<midi::Port> ports = midi::ports_for(list, direction);
    if (list.cards == 0) {
      fail("", "no MIDI system here: " + no_midi_reason(list) + "; give a device file with --port");
      return nullptr;
    }
    if (ports.empty()) {
      fail("", std::string("no MIDI port to ") + way(direction) + "; give a device file with --port");
      return nullptr;
    }
    if (ports.size() > 1) {
      status = usage_error("several MIDI ports to " + std::string(way(direction)) +
                           ", choose one with --port: " + names_of(ports));
      return nullptr;
    }
    name = ports.front().name;
  }
  std::string why;
  std::unique_ptr<midi::Stream> port = midi::open_port(name, direction, why);
  if (!port) fail(name, why);
  return port;
}

int line_width() {
  winsize size{};
  if (isatty(STDERR_FILENO) == 1 && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    return size.ws_col;
  return kPlainWidth;
}

std::string wrap_words(const std::string& text, int width) {
  width = std::max(width, 1);
  std::string lines;
  std::string line;
  int used = 0;
  const auto end_line = [&] {
    lines += line + "\n";
    line.clear();
    used = 0;
  };
  for (const std::string& word : words_of(text)) {
    const int columns = columns_of(word);
    if (used > 0 && used + 1 + columns > width) end_line();
    if (columns > width) {
      for (const std::string& piece : pieces_of(word, width)) {
        if (used > 0) end_line();
        line = piece;
        used = columns_of(piece);
      }
      continue;
    }
    if (used > 0) {
      line += ' ';
      ++used;
    }
    line += word;
    used += columns;
  }
  if (used > 0 || lines.empty()) end_line();
  return lines;
}

void tell(const std::string& text) {
  // A line as wide as the terminal leaves the cursor past its end, where
  // some terminals begin the next line before the line end does.
  std::fputs(wrap_words(text, line_width() - 1).c_str(), stderr);
  std::fflush(stderr);
}

std::string progress_line(std::int32_t done, std::int32_t total, int seconds_left, int width) {
  char counts[48];
  std::snprintf(counts, sizeof counts, "%5d of %d bytes", done, total);
  char left[32] = "";
  if (seconds_left >= 0)
    std::snprintf(left, sizeof left, "  %d:%02d left", seconds_left / 60, seconds_left % 60);
  // Fewer columns than the width: a line as wide as the terminal would
  // leave the cursor past its end.
  const int room = width - 1;
  // The room for the time is kept while it is not known yet, so that the
  // bar keeps its length.
  const int fixed = static_cast<int>(std::string(counts).size() + std::string(kLongestLeft).size()) + 3;
  const int bar = std::min(kBarWidth, room - fixed);
  if (bar >= kShortestBar) {
    // A message longer than a dump fills the bar and no more.
    const long long shown = std::clamp<long long>(done, 0, total);
    const int filled = total > 0 ? static_cast<int>(shown * bar / total) : 0;
    const std::string line =
        std::string(counts) + " [" + std::string(filled, '#') + std::string(bar - filled, '.') + "]" + left;
    if (static_cast<int>(line.size()) <= room) return line;
  }
  const std::string without_bar = std::string(counts) + left;
  if (static_cast<int>(without_bar.size()) <= room) return without_bar;
  const std::string just_counts = counts;
  return static_cast<int>(just_counts.size()) <= room ? just_counts : std::to_string(done);
}

ProgressBar::ProgressBar(std::int32_t total)
    : total_(total), shown_(isatty(STDERR_FILENO) == 1), width_(line_width()) {}

void ProgressBar::update(std::int32_t done) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (done_ == 0 || done < done_) {  // the first bytes of a message
    first_done_ = done;
    first_ = now;
  }
  done_ = done;
  // Across the messages of one receive too: a flood of short messages
  // redraws the one line no more often than this.
  if (now - last_draw_ < kRedraw && done != total_) return;
  last_draw_ = now;
  int seconds_left = -1;
  const double elapsed = std::chrono::duration<double>(now - first_).count();
  if (done >= total_) {
    seconds_left = 0;
  } else if (done > first_done_ && elapsed > 0) {
    seconds_left = static_cast<int>((total_ - done) * elapsed / (done - first_done_) + 0.5);
  }
  std::string line = progress_line(done, total_, seconds_left, width_);
  // Blanks over what is left of a longer line drawn before.
  const std::size_t length = line.size();
  if (length < longest_) line.append(longest_ - length, ' ');
  longest_ = std::max(longest_, length);
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::finish() {
  done_ = 0;
  longest_ = 0;
  if (!drawn_) return;
  std::fputc('\n', stderr);
  drawn_ = false;
}

bool sendable(const std::string& name, const std::uint8_t* image) {
  Bank bank;
  LoadOutcome loaded = LoadOutcome::Loaded;
  int at = 0;
  char what[160] = "";
  switch (check_sendable(image, kDumpBytes, bank, loaded, at)) {
    case WireOutcome::Sendable:
      return true;
    case WireOutcome::NotADump:
      fail(name, outcome_text(loaded));
      return false;
    case WireOutcome::NoStartByte:
      std::snprintf(what, sizeof what, "not a system-exclusive message: it begins with 0x%02X, not 0xF0",
                    image[0]);
      break;
    case WireOutcome::StatusInHeader:
      std::snprintf(what, sizeof what,
                    "header byte %d is 0x%02X, a MIDI status byte: it would %s the message on the wire", at,
                    image[at], image[at] == kSentinel ? "end" : "break");
      break;
  }
  fail(name, what);
  return false;
}

midi::SendReport send_dump(midi::Stream& port, const std::string& port_name, const std::string& name,
                           const std::uint8_t* image, int pace, const midi::StopOnInterrupt& stop) {
  const int duration = (kDumpBytes + pace - 1) / pace;
  tell("Sending " + shown_name(name) + " to " + shown_name(port_name) + ", " + std::to_string(kDumpBytes) +
       " bytes in about " + std::to_string(duration) +
       " seconds: the instrument must be ready to take a MIDI data dump of all programs. Ctrl+C stops.");
  const auto start = std::chrono::steady_clock::now();
  midi::reach(midi::TransferStep::Start, stop.fd());
  midi::SendReport report;
  {
    ProgressBar bar(kDumpBytes);
    bool halfway = false;
    report = midi::send_message(port, image, kDumpBytes, midi::SendSettings{pace}, stop.fd(),
                                [&](std::int32_t so_far) {
                                  bar.update(so_far);
                                  if (halfway || so_far < kDumpBytes / 2) return;
                                  halfway = true;
                                  midi::reach(midi::TransferStep::Middle, stop.fd());
                                });
  }
  if (report.sent == kDumpBytes) midi::reach(midi::TransferStep::End, stop.fd());
  if (report.sent == kDumpBytes &&
      (report.outcome == midi::Sent::Done || report.outcome == midi::Sent::Stopped)) {
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("sent %s: %d bytes to %s in %.1f seconds\n", shown_name(name).c_str(), kDumpBytes,
                shown_name(port_name).c_str(), took);
    std::fflush(stdout);
    if (stop.asked()) {
      report.outcome = midi::Sent::Stopped;
      fail(port_name, "stopped after the whole dump was sent");
    }
    return report;
  }
  fail(port_name, what_went_wrong(report));
  return report;
}

}  // namespace cli
