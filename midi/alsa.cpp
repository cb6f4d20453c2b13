/*
 * Binds ALSA at run time through a table of function pointers. load_alsa() opens the library and
 * has take() look up one symbol per slot, giving the table back only when all were found. alsa()
 * runs that once for the fixed library name and shares the outcome with all its callers, success
 * or failure alike.
 */
#include "midi/alsa.h"

#include <dlfcn.h>

namespace midi {

namespace {

constexpr const char* kLibrary = "libasound.so.2";  // the run-time name of Debian's libasound2

// One function of the library into slot; false, with why, when it lacks it.
template <typename Function>
bool take(void* library, const char* name, Function& slot, std::string& why) {
  // The slot's own type, deduced as Function, gives the cast its signature, so name and slot must
  // stand for the same function.
  slot = reinterpret_cast<Function>(dlsym(library, name));
  if (slot == nullptr) why = std::string("ALSA's library lacks ") + name;
  return slot != nullptr;
}

}  // namespace

std::optional<Alsa> load_alsa(const char* library, std::string& why) {
  // RTLD_NOW resolves the library's undefined functions here, so one that cannot be met fails the
  // load instead of a later call.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    why = std::string("cannot load ALSA's library ") + library + " (package libasound2)";
    return std::nullopt;
  }
  Alsa a{};
  // The chain stops at the first missing function, so why names that one.
  const bool complete =
      take(handle, "snd_card_next", a.card_next, why) &&
      take(handle, "snd_card_get_name", a.card_get_name, why) &&
      take(handle, "snd_ctl_open", a.ctl_open, why) && take(handle, "snd_ctl_close", a.ctl_close, why) &&
      take(handle, "snd_ctl_rawmidi_next_device", a.ctl_rawmidi_next_device, why) &&
      take(handle, "snd_ctl_rawmidi_info", a.ctl_rawmidi_info, why) &&
      take(handle, "snd_rawmidi_info_malloc", a.rawmidi_info_malloc, why) &&
      take(handle, "snd_rawmidi_info_free", a.rawmidi_info_free, why) &&
      take(handle, "snd_rawmidi_info_set_device", a.rawmidi_info_set_device, why) &&
      take(handle, "snd_rawmidi_info_set_subdevice", a.rawmidi_info_set_subdevice, why) &&
      take(handle, "snd_rawmidi_info_set_stream", a.rawmidi_info_set_stream, why) &&
      take(handle, "snd_rawmidi_info_get_subdevices_count", a.rawmidi_info_get_subdevices_count, why) &&
      take(handle, "snd_rawmidi_info_get_subdevice_name", a.rawmidi_info_get_subdevice_name, why) &&
      take(handle, "snd_rawmidi_info_get_name", a.rawmidi_info_get_name, why) &&
      take(handle, "snd_rawmidi_open", a.rawmidi_open, why) &&
      take(handle, "snd_rawmidi_close", a.rawmidi_close, why) &&
      take(handle, "snd_rawmidi_read", a.rawmidi_read, why) &&
      take(handle, "snd_rawmidi_write", a.rawmidi_write, why) &&
      take(handle, "snd_rawmidi_drain", a.rawmidi_drain, why) &&
      take(handle, "snd_rawmidi_poll_descriptors_count", a.rawmidi_poll_descriptors_count, why) &&
      take(handle, "snd_rawmidi_poll_descriptors", a.rawmidi_poll_descriptors, why) &&
      take(handle, "snd_strerror", a.strerror, why) &&
      take(handle, "snd_lib_error_set_handler", a.lib_error_set_handler, why);
  if (!complete) {
    dlclose(handle);
    return std::nullopt;
  }
  // The library stays loaded for the rest of the run: its functions are kept.
  return a;
}

const Alsa* alsa(std::string& why) {
  // Declared before loaded, whose initialiser writes to it; both are kept, so later calls repeat
  // the first reason without another load.
  static std::string missing;
  static const std::optional<Alsa> loaded = load_alsa(kLibrary, missing);
  if (!loaded) why = missing;
  return loaded ? &*loaded : nullptr;
}

}  // namespace midi
