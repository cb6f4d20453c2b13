// ALSA's library, opened when a MIDI port first needs it instead of linked
// into the program: the full-screen program, and the commands on device
// files, never load it. ALSA's headers give the types and prototypes.
#pragma once

#include <alsa/asoundlib.h>

#include <optional>
#include <string>

namespace midi::alsa {

// The file the dynamic loader looks up for ALSA's library.
inline constexpr const char* kLibrary = "libasound.so.2";

// The functions of the library that midi/ calls, each named as the library
// names it and typed by its prototype.
struct Library {
  decltype(&::snd_strerror) snd_strerror;
  decltype(&::snd_lib_error_set_handler) snd_lib_error_set_handler;
  decltype(&::snd_card_next) snd_card_next;
  decltype(&::snd_card_get_name) snd_card_get_name;
  decltype(&::snd_ctl_open) snd_ctl_open;
  decltype(&::snd_ctl_close) snd_ctl_close;
  decltype(&::snd_ctl_rawmidi_next_device) snd_ctl_rawmidi_next_device;
  decltype(&::snd_ctl_rawmidi_info) snd_ctl_rawmidi_info;
  decltype(&::snd_rawmidi_info_malloc) snd_rawmidi_info_malloc;
  decltype(&::snd_rawmidi_info_free) snd_rawmidi_info_free;
  decltype(&::snd_rawmidi_info_set_device) snd_rawmidi_info_set_device;
  decltype(&::snd_rawmidi_info_set_subdevice) snd_rawmidi_info_set_subdevice;
  decltype(&::snd_rawmidi_info_set_stream) snd_rawmidi_info_set_stream;
  decltype(&::snd_rawmidi_info_get_subdevices_count) snd_rawmidi_info_get_subdevices_count;
  decltype(&::snd_rawmidi_info_get_subdevice_name) snd_rawmidi_info_get_subdevice_name;
  decltype(&::snd_rawmidi_info_get_name) snd_rawmidi_info_get_name;
  decltype(&::snd_rawmidi_open) snd_rawmidi_open;
  decltype(&::snd_rawmidi_close) snd_rawmidi_close;
  decltype(&::snd_rawmidi_poll_descriptors_count) snd_rawmidi_poll_descriptors_count;
  decltype(&::snd_rawmidi_poll_descriptors) snd_rawmidi_poll_descriptors;
  decltype(&::snd_rawmidi_read) snd_rawmidi_read;
  decltype(&::snd_rawmidi_write) snd_rawmidi_write;
  decltype(&::snd_rawmidi_drain) snd_rawmidi_drain;
};

// Opens the shared library file (a name the dynamic loader looks up, or a
// path) and finds every function of Library in it; the library then stays
// loaded. On failure closes it again, returns nothing and says in why what
// is missing (the file, or a function in it).
std::optional<Library> load(const char* file, std::string& why);

// ALSA's library (kLibrary), loaded on the first call. Null when it cannot
// be loaded, and then why says what is missing.
const Library* library(std::string& why);

}  // namespace midi::alsa
