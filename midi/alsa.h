// ALSA's library, loaded when a MIDI port is first asked for instead of at
// the program's start: the full-screen program never uses it, and linking it
// would add its loading to every start. The headers still give the types
// and the functions' exact signatures.
#pragma once

#include <alsa/asoundlib.h>

#include <optional>
#include <string>

namespace midi {

// The functions of the library that the ports use.
struct Alsa {
  decltype(&snd_card_next) card_next;
  decltype(&snd_card_get_name) card_get_name;
  decltype(&snd_ctl_open) ctl_open;
  decltype(&snd_ctl_close) ctl_close;
  decltype(&snd_ctl_rawmidi_next_device) ctl_rawmidi_next_device;
  decltype(&snd_ctl_rawmidi_info) ctl_rawmidi_info;
  decltype(&snd_rawmidi_info_malloc) rawmidi_info_malloc;
  decltype(&snd_rawmidi_info_free) rawmidi_info_free;
  decltype(&snd_rawmidi_info_set_device) rawmidi_info_set_device;
  decltype(&snd_rawmidi_info_set_subdevice) rawmidi_info_set_subdevice;
  decltype(&snd_rawmidi_info_set_stream) rawmidi_info_set_stream;
  decltype(&snd_rawmidi_info_get_subdevices_count) rawmidi_info_get_subdevices_count;
  decltype(&snd_rawmidi_info_get_subdevice_name) rawmidi_info_get_subdevice_name;
  decltype(&snd_rawmidi_info_get_name) rawmidi_info_get_name;
  decltype(&snd_rawmidi_open) rawmidi_open;
  decltype(&snd_rawmidi_close) rawmidi_close;
  decltype(&snd_rawmidi_read) rawmidi_read;
  decltype(&snd_rawmidi_write) rawmidi_write;
  decltype(&snd_rawmidi_drain) rawmidi_drain;
  decltype(&snd_rawmidi_poll_descriptors_count) rawmidi_poll_descriptors_count;
  decltype(&snd_rawmidi_poll_descriptors) rawmidi_poll_descriptors;
  decltype(&snd_strerror) strerror;
  decltype(&snd_lib_error_set_handler) lib_error_set_handler;
};

// Loads the library file `library` and takes its functions; nothing when
// the file or one of the functions is missing, and why says which.
std::optional<Alsa> load_alsa(const char* library, std::string& why);

// The system's ALSA library, loaded on the first call and kept; null when
// it cannot be loaded, and why says what is missing.
const Alsa* alsa(std::string& why);

}  // namespace midi
