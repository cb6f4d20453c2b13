// The file kept for removal on an ending signal, in a program without a
// terminal (the commands): a child process keeps a file, is sent the
// signal, and must end by it with the file gone, or with the file still
// there when it was forgotten or the signal was ignored.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/leftover.h"
#include "tests/support/support.h"

namespace {

using testing_support::TempDir;

struct Case {
  const char* label;
  int signal;
  bool forget;         // the child forgets the file before the signal
  bool ignore_hangup;  // SIGHUP was ignored before the handlers were installed
  int ends_by;         // the signal the child ends by
  bool removed;
};

// Runs the child up to its wait for a signal; the pipe tells when it is there.
pid_t start_child(const Case& c, const std::string& path) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    const rlimit no_core{0, 0};  // SIGQUIT's default would leave a core file
    setrlimit(RLIMIT_CORE, &no_core);
    if (c.ignore_hangup) std::signal(SIGHUP, SIG_IGN);
    platform::remove_leftover_on_signals();
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) _exit(3);
    std::fclose(file);
    platform::leftover::remember(path.c_str());
    if (c.forget) platform::leftover::forget();
    (void)!write(ready[1], "r", 1);
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  const bool started = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  return started ? child : -1;
}

TEST(Leftover, AnEndingSignalRemovesTheKeptFileAndEndsTheProgramByIt) {
  const Case cases[] = {
      {"SIGTERM", SIGTERM, false, false, SIGTERM, true},
      {"SIGHUP", SIGHUP, false, false, SIGHUP, true},
      {"SIGINT", SIGINT, false, false, SIGINT, true},
      {"SIGQUIT", SIGQUIT, false, false, SIGQUIT, true},
      {"forgotten", SIGTERM, true, false, SIGTERM, false},
      {"ignored hangup", SIGHUP, false, true, SIGTERM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    const std::string path = (dir.path() / ".out.syx.abcdef").string();
    const pid_t child = start_child(c, path);
    ASSERT_GT(child, 0);
    kill(child, c.signal);
    if (c.ends_by != c.signal) {
      usleep(100 * 1000);  // time for an ignored signal to have done nothing
      kill(child, c.ends_by);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.ends_by);
    EXPECT_EQ(dir.exists(".out.syx.abcdef"), !c.removed);
  }
}

}  // namespace
