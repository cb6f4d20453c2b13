// ALSA's raw MIDI interface gives the bytes of a port exactly as they
// arrive, which is what the transfer's framing works on; the sequencer
// would hand them over as events and split a long message. The library is
// loaded on first use (alsa.h).
#include "midi/ports.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "midi/alsa.h"

namespace midi {

namespace {

// Deleter that frees the info through the loaded table, so the table must outlive the pointer.
struct InfoFree {
  const Alsa* lib;
  void operator()(snd_rawmidi_info_t* info) const { lib->rawmidi_info_free(info); }
};
using InfoPtr = std::unique_ptr<snd_rawmidi_info_t, InfoFree>;

// A failed allocation gives an empty pointer, which list_card() tests before using it; unique_ptr
// then skips the deleter.
InfoPtr new_info(const Alsa& lib) {
  snd_rawmidi_info_t* info = nullptr;
  if (lib.rawmidi_info_malloc(&info) != 0) info = nullptr;
  return InfoPtr(info, InfoFree{&lib});
}

// The number of subdevices of a device in one direction, 0 if it has none.
int subdevices(const Alsa& lib, snd_ctl_t* control, snd_rawmidi_info_t* info, int device,
               snd_rawmidi_stream_t stream) {
  // These three fields choose what the query below asks about. Each query sets all three, because
  // one info object is reused across devices and directions.
  lib.rawmidi_info_set_device(info, static_cast<unsigned>(device));
  lib.rawmidi_info_set_subdevice(info, 0);
  lib.rawmidi_info_set_stream(info, stream);
  // A device without this direction makes the query fail, which counts as no subdevices.
  if (lib.ctl_rawmidi_info(control, info) != 0) return 0;
  return static_cast<int>(lib.rawmidi_info_get_subdevices_count(info));
}

// The name ALSA gives one subdevice, or its device's name.
std::string subdevice_name(const Alsa& lib, snd_ctl_t* control, snd_rawmidi_info_t* info, int device,
                           int subdevice, snd_rawmidi_stream_t stream) {
  lib.rawmidi_info_set_device(info, static_cast<unsigned>(device));
  lib.rawmidi_info_set_subdevice(info, static_cast<unsigned>(subdevice));
  lib.rawmidi_info_set_stream(info, stream);
  if (lib.ctl_rawmidi_info(control, info) != 0) return "";
  const char* name = lib.rawmidi_info_get_subdevice_name(info);
  if (name == nullptr || *name == '\0') name = lib.rawmidi_info_get_name(info);
  // Copied into a string here, since the text lies inside info, which the next query overwrites.
  return name == nullptr ? "" : name;
}

// Appends one entry per subdevice of a card. A card whose control cannot be opened is passed over,
// leaving ports as it was.
void list_card(const Alsa& lib, int card, std::vector<Port>& ports) {
  snd_ctl_t* control = nullptr;
  const std::string card_name = "hw:" + std::to_string(card);
  if (lib.ctl_open(&control, card_name.c_str(), 0) != 0) return;
  const InfoPtr info = new_info(lib);
  // Stays null if the name cannot be had; otherwise ALSA allocates the text, which is freed below
  // once it has been copied.
  char* long_name = nullptr;
  lib.card_get_name(card, &long_name);
  const std::string card_text = long_name == nullptr ? card_name : long_name;
  std::free(long_name);

  // Starting from -1 asks for the first device; ALSA sets -1 again after the last, which ends the
  // loop.
  int device = -1;
  while (info && lib.ctl_rawmidi_next_device(control, &device) == 0 && device >= 0) {
    const int inputs = subdevices(lib, control, info.get(), device, SND_RAWMIDI_STREAM_INPUT);
    const int outputs = subdevices(lib, control, info.get(), device, SND_RAWMIDI_STREAM_OUTPUT);
    // Inputs and outputs share subdevice numbers, so one entry covers both. With 1 input and 2
    // outputs, sub 0 goes both ways and sub 1 is output only.
    for (int sub = 0; sub < std::max(inputs, outputs); ++sub) {
      Port port;
      port.name = card_name + "," + std::to_string(device) + "," + std::to_string(sub);
      port.input = sub < inputs;
      port.output = sub < outputs;
      const snd_rawmidi_stream_t stream = port.input ? SND_RAWMIDI_STREAM_INPUT : SND_RAWMIDI_STREAM_OUTPUT;
      port.description = card_text + ": " + subdevice_name(lib, control, info.get(), device, sub, stream);
      ports.push_back(port);
    }
  }
  lib.ctl_close(control);
}

// ALSA's own error lines on standard error say what the error line of the
// command says again, in other words; they are not shown.
extern "C" void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

void quiet_alsa(const Alsa& lib) {
  // Initialising a static makes the handler be installed once, on the first call.
  static const bool quiet = lib.lib_error_set_handler(ignore_alsa_error) == 0;
  static_cast<void>(quiet);
}

// A raw MIDI port opened through ALSA.
class AlsaStream : public Stream {
 public:
  AlsaStream(const Alsa& lib, snd_rawmidi_t* handle) : lib_(lib), handle_(handle) {}
  ~AlsaStream() override { lib_.rawmidi_close(handle_); }
  AlsaStream(const AlsaStream&) = delete;
  AlsaStream& operator=(const AlsaStream&) = delete;

  std::vector<pollfd> poll_fds(Direction) override {
    const int count = lib_.rawmidi_poll_descriptors_count(handle_);
    std::vector<pollfd> fds(static_cast<std::size_t>(std::max(count, 0)));
    const int filled = lib_.rawmidi_poll_descriptors(handle_, fds.data(), static_cast<unsigned>(fds.size()));
    fds.resize(static_cast<std::size_t>(std::max(filled, 0)));
    return fds;
  }

  long read_some(std::uint8_t* data, std::size_t size) override {
    const ssize_t n = lib_.rawmidi_read(handle_, data, size);
    // ALSA returns the negated error number itself; EAGAIN, from the non-blocking open, means
    // nothing has arrived yet.
    if (n == -EAGAIN) return 0;
    return n < 0 ? -1 : static_cast<long>(n);
  }

  long write_some(const std::uint8_t* data, std::size_t size) override {
    const ssize_t n = lib_.rawmidi_write(handle_, data, size);
    if (n == -EAGAIN) return 0;
    return n < 0 ? -1 : static_cast<long>(n);
  }

  bool drain() override { return lib_.rawmidi_drain(handle_) == 0; }

 private:
  // A reference, so the table must outlive the stream; alsa() keeps its own in static storage.
  const Alsa& lib_;
  snd_rawmidi_t* handle_;
};

}  // namespace

PortList list_ports() {
  PortList list;
  // On failure the reason is already in list.missing, and cards stays 0.
  const Alsa* lib = alsa(list.missing);
  if (lib == nullptr) return list;
  quiet_alsa(*lib);
  int card = -1;
  while (lib->card_next(&card) == 0 && card >= 0) {
    // Counted even if the card has no MIDI port, so that no cards and no ports can be told apart.
    ++list.cards;
    list_card(*lib, card, list.ports);
  }
  return list;
}

std::vector<Port> ports_for(const PortList& list, Direction direction) {
  std::vector<Port> ports;
  for (const Port& port : list.ports)
    if (direction == Direction::In ? port.input : port.output) ports.push_back(port);
  return ports;
}

bool is_device_path(const std::string& name) {
  return name.find('/') != std::string::npos;
}

PortMatch match_port(const std::vector<Port>& ports, const std::string& given) {
  PortMatch match;
  // An exact name wins at once, even if other descriptions also contain the text.
  for (const Port& port : ports)
    if (port.name == given) return {PortMatch::Kind::One, {port}};
  // An empty text would be found in every description; it picks none instead.
  if (given.empty()) return match;
  for (const Port& port : ports)
    if (port.description.find(given) != std::string::npos) match.ports.push_back(port);
  // Two descriptions holding the text give Several with both listed; a single one gives One; no
  // match leaves the default None.
  if (!match.ports.empty())
    match.kind = match.ports.size() == 1 ? PortMatch::Kind::One : PortMatch::Kind::Several;
  return match;
}

OpenedPort open_port(const std::string& name, Direction direction) {
  OpenedPort opened;
  if (is_device_path(name)) {
    opened.stream = open_device(name, direction, opened.why);
    return opened;
  }
  const Alsa* lib = alsa(opened.why);
  if (lib == nullptr) return opened;
  quiet_alsa(*lib);
  snd_rawmidi_t* handle = nullptr;
  // ALSA opens the directions whose pointer is not null, so just one of the two gets the address
  // of handle.
  snd_rawmidi_t** input = direction == Direction::In ? &handle : nullptr;
  snd_rawmidi_t** output = direction == Direction::Out ? &handle : nullptr;
  const int error = lib->rawmidi_open(input, output, name.c_str(), SND_RAWMIDI_NONBLOCK);
  if (error < 0) {
    // A name ALSA's configuration lacks or cannot read, or a card or device not there.
    opened.unknown = error == -ENOENT || error == -ENODEV || error == -ENXIO || error == -EINVAL;
    opened.why = std::string("cannot open the MIDI port: ") + lib->strerror(error);
    return opened;
  }
  opened.stream = std::make_unique<AlsaStream>(*lib, handle);
  return opened;
}

}  // namespace midi
