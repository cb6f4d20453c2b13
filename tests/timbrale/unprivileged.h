// Part of a test run as a user without privileges, in a child process: a
// test run as root reads and writes where that user cannot, so the checks of
// permission faults are made as that user.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

namespace testing_support {

constexpr uid_t kUnprivilegedUser = 65534;   // nobody
constexpr gid_t kUnprivilegedGroup = 65534;  // nogroup

struct UnprivilegedRun {
  bool ran = false;     // false: the privileges could not be dropped (why says why)
  bool passed = false;  // every check held
  std::string why;
};

namespace unprivileged_detail {

enum ChildStatus : int { kPassed = 0, kFailed = 1, kNotDropped = 77 };

inline std::string errno_text(const char* call) {
  return std::string(call) + ": " + std::strerror(errno);
}

// Gives up root for good; the reason where that fails.
inline std::string drop_privileges() {
  if (setgroups(0, nullptr) != 0) return errno_text("setgroups");
  if (setgid(kUnprivilegedGroup) != 0) return errno_text("setgid");
  if (setuid(kUnprivilegedUser) != 0) return errno_text("setuid");
  if (setuid(0) == 0 || geteuid() != kUnprivilegedUser || getegid() != kUnprivilegedGroup)
    return "root privileges were not given up";
  return {};
}

[[noreturn]] inline void run_child(int report_fd, const std::function<void()>& checks) {
  const std::string why = drop_privileges();
  if (!why.empty()) {
    (void)!write(report_fd, why.data(), why.size());
    _exit(kNotDropped);
  }
  // Nothing may escape into the test program's own flow in the child.
  try {
    checks();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "exception: " << error.what();
  } catch (...) {
    ADD_FAILURE() << "an exception";
  }
  std::fflush(nullptr);
  _exit(::testing::Test::HasFailure() ? kFailed : kPassed);
}

}  // namespace unprivileged_detail

// Runs the checks (gtest assertions) in a child that has dropped to the
// unprivileged user and group. The child prints its own failures; the parent
// learns from its exit status whether there were any.
inline UnprivilegedRun run_unprivileged(const std::function<void()>& checks) {
  using namespace unprivileged_detail;
  UnprivilegedRun run;
  int report[2];
  if (pipe(report) != 0) {
    run.why = errno_text("pipe");
    return run;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    run.why = errno_text("fork");
    close(report[0]);
    close(report[1]);
    return run;
  }
  if (child == 0) {
    close(report[0]);
    run_child(report[1], checks);
  }
  close(report[1]);
  char bytes[256];
  ssize_t n;
  while ((n = read(report[0], bytes, sizeof bytes)) != 0) {
    if (n > 0)
      run.why.append(bytes, static_cast<std::size_t>(n));
    else if (errno != EINTR)
      break;
  }
  close(report[0]);

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      run.ran = true;
      run.why = errno_text("waitpid");
      return run;
    }
  }
  // (The reason comes with the status, so that code under test that ends the
  // child with the same status is not taken for it.)
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNotDropped && !run.why.empty()) return run;
  run.ran = true;
  run.passed = WIFEXITED(status) && WEXITSTATUS(status) == kPassed;
  if (WIFSIGNALED(status)) {
    run.why = "the child was ended by signal " + std::to_string(WTERMSIG(status));
  } else if (!run.passed) {
    run.why = "the child's checks failed (its exit status is " + std::to_string(WEXITSTATUS(status)) + ")";
  }
  return run;
}

}  // namespace testing_support
