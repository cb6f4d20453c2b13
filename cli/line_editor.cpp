#include "cli/line_editor.h"

#include <dlfcn.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cli {

namespace {

constexpr const char* kLibrary = "libedit.so.2";  // the run-time name of Debian's libedit2

volatile sig_atomic_t interrupt_seen = 0;

void note_interrupt(int) {
  interrupt_seen = 1;
}

// While it lives, SIGINT interrupts the read (no restart) and is noted
// instead of ending the program.
class InterruptNoted {
 public:
  InterruptNoted() {
    interrupt_seen = 0;
    struct sigaction noted {};
    noted.sa_handler = note_interrupt;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = 0;
    sigaction(SIGINT, &noted, &previous_);
  }
  ~InterruptNoted() { sigaction(SIGINT, &previous_, nullptr); }
  InterruptNoted(const InterruptNoted&) = delete;
  InterruptNoted& operator=(const InterruptNoted&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace

LineEditor::LineEditor() {
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    missing_ = std::string("cannot load ") + kLibrary + " (package libedit2): no line editing";
    return;
  }
  readline_ = reinterpret_cast<Readline>(dlsym(library, "readline"));
  add_history_ = reinterpret_cast<AddHistory>(dlsym(library, "add_history"));
  auto* out = static_cast<FILE**>(dlsym(library, "rl_outstream"));
  auto* catch_signals = static_cast<int*>(dlsym(library, "rl_catch_signals"));
  if (readline_ == nullptr || add_history_ == nullptr || out == nullptr) {
    missing_ = std::string(kLibrary) + " lacks readline: no line editing";
    readline_ = nullptr;
    dlclose(library);
    return;
  }
  *out = stderr;  // the prompt is not a result
  if (catch_signals != nullptr) *catch_signals = 0;
  // The library stays loaded for the rest of the run.
}

std::optional<std::string> LineEditor::read(const char* prompt) {
  const InterruptNoted noted;
  interrupted_ = false;
  if (readline_ == nullptr) return read_plain(prompt);
  char* typed = readline_(prompt);
  interrupted_ = interrupt_seen != 0;
  if (typed == nullptr) return std::nullopt;
  std::string line = typed;
  std::free(typed);
  if (interrupted_) return std::nullopt;
  if (!line.empty()) add_history_(line.c_str());
  return line;
}

std::optional<std::string> LineEditor::read_plain(const char* prompt) {
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  std::string line;
  for (;;) {
    const int c = std::fgetc(stdin);
    if (c == EOF) {
      interrupted_ = interrupt_seen != 0;
      std::clearerr(stdin);
      if (interrupted_ || line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    line.push_back(static_cast<char>(c));
  }
}

}  // namespace cli
