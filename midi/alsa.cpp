#include "midi/alsa.h"

#include <dlfcn.h>

#include <iterator>
#include <type_traits>

namespace midi::alsa {

namespace {

// Stores the address dlsym found as the function pointer it is.
template <auto member>
void store(Library& library, void* address) {
  using Pointer = std::remove_reference_t<decltype(library.*member)>;
  library.*member = reinterpret_cast<Pointer>(address);
}

struct Function {
  const char* name;
  void (*store)(Library&, void*);
};

// The name looked up is the member's own name.
// clang-format off
#define TIMBRALE_ALSA_FUNCTION(name) Function{#name, &store<&Library::name>}
// clang-format on

constexpr Function kFunctions[] = {
    TIMBRALE_ALSA_FUNCTION(snd_strerror),
    TIMBRALE_ALSA_FUNCTION(snd_lib_error_set_handler),
    TIMBRALE_ALSA_FUNCTION(snd_card_next),
    TIMBRALE_ALSA_FUNCTION(snd_card_get_name),
    TIMBRALE_ALSA_FUNCTION(snd_ctl_open),
    TIMBRALE_ALSA_FUNCTION(snd_ctl_close),
    TIMBRALE_ALSA_FUNCTION(snd_ctl_rawmidi_next_device),
    TIMBRALE_ALSA_FUNCTION(snd_ctl_rawmidi_info),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_info_malloc),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_info_free),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_info_set_device),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_info_set_subdevice),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_info_set_stream),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_info_get_subdevices_count),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_info_get_subdevice_name),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_info_get_name),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_open),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_close),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_poll_descriptors_count),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_poll_descriptors),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_read),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_write),
    TIMBRALE_ALSA_FUNCTION(snd_rawmidi_drain),
};

#undef TIMBRALE_ALSA_FUNCTION

// Every member of Library is a function pointer found through the table.
static_assert(sizeof(Library) == std::size(kFunctions) * sizeof(void (*)()));

std::string last_error() {
  const char* text = dlerror();
  return text == nullptr ? "unknown error" : text;
}

struct Loaded {
  std::optional<Library> library;
  std::string why;
};

}  // namespace

std::optional<Library> load(const char* file, std::string& why) {
  void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    why = last_error();
    return std::nullopt;
  }
  Library library{};
  for (const Function& function : kFunctions) {
    dlerror();
    void* address = dlsym(handle, function.name);
    if (address == nullptr) {
      why = last_error();
      dlclose(handle);
      return std::nullopt;
    }
    function.store(library, address);
  }
  return library;
}

const Library* library(std::string& why) {
  static const Loaded loaded = [] {
    Loaded result;
    result.library = load(kLibrary, result.why);
    return result;
  }();
  if (!loaded.library) why = loaded.why;
  return loaded.library ? &*loaded.library : nullptr;
}

}  // namespace midi::alsa
