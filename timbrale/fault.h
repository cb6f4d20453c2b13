// One way to say that something could not be done: a value, or the fault's
// text and its kind. The core, the evolving session and the commands all
// return it; a command or a script ends with the status its kind names.
#pragma once

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

// What a fault is about, which decides how a command or a script ends.
enum class FaultKind {
  Usage,   // what was asked cannot be: a command line, an option, a script line
  Input,   // what was read is bad or missing: a file, a port, a device
  Output,  // what was to be written could not be: a file, the port, standard output
};

struct Fault {
  FaultKind kind = FaultKind::Input;
  std::string text;
};

inline Fault usage_fault(std::string text) {
  return {FaultKind::Usage, std::move(text)};
}
inline Fault input_fault(std::string text) {
  return {FaultKind::Input, std::move(text)};
}
inline Fault output_fault(std::string text) {
  return {FaultKind::Output, std::move(text)};
}

// The exit status for a fault of a kind: 2 for a usage error (a bad option,
// a bad script line), 1 for what failed on the way in or out (a dump that
// is no dump, a failed write, a send cut short). The one place that says so.
constexpr int exit_status(FaultKind kind) {
  return kind == FaultKind::Usage ? 2 : 1;
}

// A value, or the fault that kept it from being made.
template <class T>
class [[nodiscard]] Result {
 public:
  Result()
    requires std::is_same_v<T, std::monostate>
  = default;
  Result(T value) : held_(std::move(value)) {}  // NOLINT: a value is a good result
  Result(Fault fault) : held_(std::move(fault)) {}  // NOLINT: so is a fault a result

  bool ok() const { return std::holds_alternative<T>(held_); }
  explicit operator bool() const { return ok(); }

  const T& operator*() const& {
    assert(ok());
    return std::get<T>(held_);
  }
  T& operator*() & {
    assert(ok());
    return std::get<T>(held_);
  }
  T&& operator*() && {
    assert(ok());
    return std::get<T>(std::move(held_));
  }
  const T* operator->() const { return &**this; }
  T* operator->() { return &**this; }

  const Fault& fault() const {
    assert(!ok());
    return std::get<Fault>(held_);
  }
  // The fault's text.
  const std::string& error() const { return fault().text; }

 private:
  std::variant<T, Fault> held_{};
};

// Done, or the fault: for what returns no value.
using Status = Result<std::monostate>;
