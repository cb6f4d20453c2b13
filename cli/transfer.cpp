#include "cli/transfer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/cli.h"
#include "cli/support.h"
#include "midi/ports.h"

namespace cli {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedraw = std::chrono::milliseconds(100);  // no more often than this

std::string names_of(const std::vector<midi::Port>& ports) {
  std::string names;
  for (const midi::Port& port : ports) names += (names.empty() ? "" : ", ") + port.name;
  return names;
}

const char* way(midi::Direction direction) {
  return direction == midi::Direction::In ? "receive from" : "send to";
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
  return operands_error(argc, argv, 1, operand);
}

std::string no_midi_reason(const midi::PortList& list) {
  return list.missing.empty() ? "ALSA finds no sound card or MIDI interface" : list.missing;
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
  if (!port) fail(name, "cannot open the MIDI port: " + why);
  return port;
}

std::string progress_line(std::int32_t done, std::int32_t total, int seconds_left) {
  // A message longer than a dump fills the bar and no more.
  const long long shown = std::clamp<long long>(done, 0, total);
  const int filled = total > 0 ? static_cast<int>(shown * kBarWidth / total) : 0;
  char left[32] = "";
  if (seconds_left >= 0)
    std::snprintf(left, sizeof left, "  %d:%02d left", seconds_left / 60, seconds_left % 60);
  char line[128];
  std::snprintf(line, sizeof line, "%5d of %d bytes [%s%s]%s", done, total, std::string(filled, '#').c_str(),
                std::string(kBarWidth - filled, '.').c_str(), left);
  return line;
}

ProgressBar::ProgressBar(std::int32_t total) : total_(total), shown_(isatty(STDERR_FILENO) == 1) {}

void ProgressBar::update(std::int32_t done) {
  if (!shown_) return;
  const Clock::time_point now = Clock::now();
  if (done_ == 0) {
    first_done_ = done;
    first_ = now;
  }
  done_ = done;
  if (drawn_ && now - last_draw_ < kRedraw && done != total_) return;
  last_draw_ = now;
  int seconds_left = -1;
  const double elapsed = std::chrono::duration<double>(now - first_).count();
  if (done >= total_) {
    seconds_left = 0;
  } else if (done > first_done_ && elapsed > 0) {
    seconds_left = static_cast<int>((total_ - done) * elapsed / (done - first_done_) + 0.5);
  }
  std::fprintf(stderr, "\r%s", progress_line(done, total_, seconds_left).c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::finish() {
  if (!drawn_) return;
  std::fputc('\n', stderr);
  drawn_ = false;
}

}  // namespace cli
