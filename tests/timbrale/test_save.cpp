// The save screen: the offered name, every outcome text with its place and
// colours, the file written, and what must never happen: an existing file
// overwritten, or a cut-off dump file or a temporary file left behind.
// These tests run twice: with the unnamed temporary file the file system
// offers here, and, with TIMBRALE_TEST_NAMED_TEMPORARY=1 in the environment
// (a second run of CTest's), with the named one that is the fallback where
// it offers none.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/leftover.h"
#include "tests/support/support.h"
#include "tests/timbrale/dump_fixtures.h"
#include "timbrale/bank.h"
#include "timbrale/dumpfile.h"
#include "timbrale/files.h"
#include "timbrale/savehooks.h"
#include "timbrale/state.h"

namespace {

using dump_testing::fill_bank;
using dump_testing::Image;
using dump_testing::image_of;
using dump_testing::outcome_shown;
using testing_support::ScopedCwd;
using testing_support::TempDir;
using Names = std::vector<std::string>;

const std::string kWritten = " File Successfully Written  <Hit Any Key>";
const std::string kExists = "File Exists - Select Another Name!!!";
const std::string kCannotOpen = "Could Not Open Output File!!!";
const std::string kCannotWrite = "Could Not Write Output File!!!";

// Stands in for link() and linkat() while set: a file system without hard
// links, or another process that creates the name meanwhile.
std::function<int(const char*, const char*)> link_hook;
// Called before each fsync() while set.
std::function<void(int)> fsync_hook;

// The link as the save makes it: an unnamed file is linked through its
// /proc/self/fd name, which is followed; a named one is no link to follow.
int real_link(const char* from, const char* to) {
  return static_cast<int>(syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, AT_SYMLINK_FOLLOW));
}

}  // namespace

// The program's link(), linkat() and fsync(), replaced in this test program
// (they forward to the system calls unless a test has set a hook).
extern "C" int link(const char* from, const char* to) noexcept {
  if (link_hook) return link_hook(from, to);
  return real_link(from, to);
}

extern "C" int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) noexcept {
  if (link_hook && from_dir == AT_FDCWD && to_dir == AT_FDCWD) return link_hook(from, to);
  return static_cast<int>(syscall(SYS_linkat, from_dir, from, to_dir, to, flags));
}

extern "C" int fsync(int fd) {  // no noexcept: the C library declares it a cancellation point
  if (fsync_hook) fsync_hook(fd);
  return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

struct LinkHook {
  explicit LinkHook(std::function<int(const char*, const char*)> hook) { link_hook = std::move(hook); }
  ~LinkHook() { link_hook = nullptr; }
};

bool lower_file_size(rlim_t limit) {
  rlimit lower{};
  if (getrlimit(RLIMIT_FSIZE, &lower) != 0) return false;
  lower.rlim_cur = limit;
  return setrlimit(RLIMIT_FSIZE, &lower) == 0;
}

// Puts the file-size limit back as it was when the object goes.
class KeepFileSizeLimit {
 public:
  KeepFileSizeLimit() { getrlimit(RLIMIT_FSIZE, &previous_); }
  ~KeepFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }

 private:
  rlimit previous_{};
};

// Keys that replace the offered name by name and end the edit.
std::string typing(const std::string& name) {
  return dump_testing::deletes() + name + "{Enter}";
}

// The temporary file these tests' saves take unless a test chooses.
bool named_temporary_by_default() {
  const char* named = std::getenv("TIMBRALE_TEST_NAMED_TEMPORARY");
  return named != nullptr && std::string(named) == "1";
}

class Save : public ::testing::Test {
 protected:
  // State as after a good load of a file with its own header, and a
  // generation run that changed some programs.
  void SetUp() override {
    save_hooks() = SaveHooks{};
    save_hooks().named_temporary_only = named_temporary_by_default();
    testing_support::reset_program();
    fill_bank(loaded, 1);
    loaded_image = image_of(loaded);
    loaded_image[2] = 0x7A;
    std::memcpy(buff2, loaded_image.data(), kDumpBytes);
    std::memcpy(parm, loaded, sizeof parm);
    std::memcpy(parm2, loaded, sizeof parm2);
    for (int p = 40; p <= 45; ++p)
      for (int b = 0; b < kProgramBytes; ++b) parm2[p][b] = static_cast<std::int8_t>(0x80 | (p + b));
    loadflag = 1;
    saveflag = 1;
    expected_image = loaded_image;
    pack_bank(parm2, expected_image.data());
  }
  void TearDown() override {
    save_hooks() = SaveHooks{};
    fsync_hook = nullptr;
  }

  // Runs the save screen; the keys run out at the wait after the outcome.
  std::unique_ptr<platform::HeadlessPc> save_with(const std::string& keys) {
    auto pc = std::make_unique<platform::HeadlessPc>(keys);
    EXPECT_THROW(savefile(), platform::KeysExhausted);
    return pc;
  }

  // Loads the file through the load screen, past its outcome.
  static void load_back(const char* name) {
    std::strcpy(fname, name);
    platform::HeadlessPc pc("{Enter} ");
    loadfile();
  }

  bool image_unchanged() const { return std::memcmp(buff2, loaded_image.data(), kDumpBytes) == 0; }
  bool image_rebuilt() const { return std::memcmp(buff2, expected_image.data(), kDumpBytes) == 0; }

  TempDir dir;
  ScopedCwd cwd{dir.path()};
  Bank loaded{};
  Image loaded_image;
  Image expected_image;
};

TEST_F(Save, OffersTheDefaultNameWhateverWasLoaded) {
  std::strcpy(fname, "loaded.syx");
  platform::HeadlessPc pc("");
  EXPECT_THROW(savefile(), platform::KeysExhausted);  // waiting in the name field
  EXPECT_EQ(testing_support::trimmed_row(*pc, 17), std::string(11, ' ') + "Enter File --> savefile.syx");
  EXPECT_EQ(pc->stdout_bytes().rfind("\x1b[13;44;0m\x1b[13;44;1m", 0), 0u);
  EXPECT_EQ(pc->cursor_column(), 27);
}

TEST_F(Save, WritesTheOutputBankUnderTheTypedName) {
  auto pc = save_with(typing("new.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kWritten));
  EXPECT_EQ(dir.entries(), Names{"new.syx"});
  EXPECT_EQ(dir.read("new.syx"), expected_image);
  EXPECT_EQ(saveflag, 0);
  EXPECT_EQ(bytes, kDumpBytes);
  EXPECT_STREQ(fname, "new.syx");
  EXPECT_TRUE(image_rebuilt());
  EXPECT_EQ(loadflag, 1);
}

TEST_F(Save, AKeyAfterTheOutcomeClearsTheScreen) {
  platform::HeadlessPc pc(typing("new.syx") + " ");
  savefile();
  EXPECT_EQ(pc.keys().keys_left(), 0u);
  for (int row = 1; row <= platform::kRows; ++row) EXPECT_EQ(testing_support::trimmed_row(*pc, row), "");
  const std::string& out = pc->stdout_bytes();
  EXPECT_EQ(out.substr(out.size() - 4), "\x1b[2J");
}

// Names that cannot be saved to; nothing may change on disk.
struct RefusedCase {
  const char* label;
  std::string keys;
  std::string outcome;
  bool packed;  // buff2 rebuilt from parm2 before the refusal
  std::function<void(const TempDir&)> make;
  Names entries;  // the directory afterwards
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
  return out << c.label;
}

const std::vector<RefusedCase>& refused_cases() {
  static const std::vector<RefusedCase> cases = {
      {"offered name exists",
       "{Enter}",
       kExists,
       false,
       [](const TempDir& d) { d.write("savefile.syx", "keep me"); },
       {"savefile.syx"}},
      {"typed name exists",
       typing("old.syx"),
       kExists,
       false,
       [](const TempDir& d) { d.write("old.syx", "keep me"); },
       {"old.syx"}},
      {"dangling link",
       typing("link.syx"),
       kExists,
       false,
       [](const TempDir& d) { ASSERT_EQ(symlink("target.syx", (d.path() / "link.syx").c_str()), 0); },
       {"link.syx"}},
      {"a directory",
       typing("sub"),
       kExists,
       false,
       [](const TempDir& d) { testing_support::fs::create_directory(d.path() / "sub"); },
       {"sub"}},
      {"empty name", typing(""), kCannotOpen, true, [](const TempDir&) {}, {}},
      {"missing directory", typing("nodir/x.syx"), kCannotOpen, true, [](const TempDir&) {}, {}},
  };
  return cases;
}

class SaveRefused : public Save, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SaveRefused, ShowsItsTextAndTouchesNoFile) {
  const RefusedCase& c = GetParam();
  c.make(dir);
  auto pc = save_with(c.keys);
  EXPECT_TRUE(outcome_shown(**pc, c.outcome));
  EXPECT_EQ(dir.entries(), c.entries);
  const Image kept = {'k', 'e', 'e', 'p', ' ', 'm', 'e'};
  for (const char* existing : {"savefile.syx", "old.syx"}) {
    if (dir.exists(existing)) {
      EXPECT_EQ(dir.read(existing), kept) << existing;
    }
  }
  EXPECT_FALSE(dir.exists("target.syx")) << "nothing is written through a link";
  EXPECT_EQ(saveflag, 1);
  EXPECT_TRUE(c.packed ? image_rebuilt() : image_unchanged());
}

INSTANTIATE_TEST_SUITE_P(Names, SaveRefused, ::testing::ValuesIn(refused_cases()),
                         dump_testing::label_name<RefusedCase>);

TEST_F(Save, SavingTwiceUnderOneNameIsRefusedTheSecondTime) {
  save_with(typing("twice.syx"));
  ASSERT_EQ(saveflag, 0);
  saveflag = 1;
  for (int b = 0; b < kProgramBytes; ++b) parm2[0][b] = 0;  // another run meanwhile
  auto pc = save_with(typing("twice.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kExists));
  EXPECT_EQ(dir.read("twice.syx"), expected_image) << "the first file stays as it was";
  EXPECT_EQ(saveflag, 1);
}

TEST_F(Save, UnwritableDirectoryCannotTakeTheFile) {
  const auto sub = dir.path() / "ro";
  testing_support::fs::create_directory(sub);
  ASSERT_EQ(chmod(sub.c_str(), 0555), 0);
  const auto save_into_it = [&] {
    auto pc = save_with(typing("ro/x.syx"));
    EXPECT_TRUE(outcome_shown(**pc, kCannotOpen));
    EXPECT_TRUE(testing_support::fs::is_empty(sub));
    EXPECT_EQ(saveflag, 1);
  };
  dump_testing::check_unprivileged(dir, save_into_it);
}

// A directory the user may write to but not list (a drop box) takes the
// file, though it cannot be opened to be synced.
TEST_F(Save, ADirectoryThatCannotBeListedTakesTheFileAllTheSame) {
  const auto sub = dir.path() / "box";
  testing_support::fs::create_directory(sub);
  ASSERT_EQ(chmod(sub.c_str(), 0333), 0);
  const auto save_into_it = [&] {
    auto pc = save_with(typing("box/x.syx"));
    EXPECT_TRUE(outcome_shown(**pc, kWritten));
    EXPECT_EQ(saveflag, 0);
  };
  dump_testing::check_unprivileged(dir, save_into_it);
  ASSERT_EQ(chmod(sub.c_str(), 0755), 0);
  if (!IsSkipped()) {
    EXPECT_EQ(dir.read("box/x.syx"), expected_image);
  }
}

// The size signal at its default would end the program (and this test)
// at the write that crosses the limit.
class DefaultSizeSignal {
 public:
  DefaultSizeSignal() { previous_ = std::signal(SIGXFSZ, SIG_DFL); }
  ~DefaultSizeSignal() { std::signal(SIGXFSZ, previous_); }

 private:
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(Save, AWriteCutShortLeavesNoFileBehind) {
  DefaultSizeSignal default_signal;
  KeepFileSizeLimit keep;
  ASSERT_TRUE(lower_file_size(8000));
  auto pc = save_with(typing("cut.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kCannotWrite));
  EXPECT_EQ(dir.entries(), Names{}) << "neither the name nor a temporary file";
  EXPECT_NE(bytes, kDumpBytes);
  EXPECT_EQ(saveflag, 1);
}

TEST_F(Save, AWriteCutShortInASubdirectoryLeavesItEmpty) {
  testing_support::fs::create_directory(dir.path() / "sub");
  DefaultSizeSignal default_signal;
  KeepFileSizeLimit keep;
  ASSERT_TRUE(lower_file_size(8000));
  auto pc = save_with(typing("sub/cut.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kCannotWrite));
  EXPECT_TRUE(testing_support::fs::is_empty(dir.path() / "sub"));
  EXPECT_EQ(dir.entries(), Names{"sub"});
}

TEST_F(Save, NewFileGetsTheUsualPermissions) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}, mode_t{027}}) {
    const mode_t previous = umask(mask);
    const std::string name = "perm" + std::to_string(mask) + ".syx";
    save_with(typing(name));
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat((dir.path() / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask) << "umask " << std::oct << mask;
  }
}

TEST_F(Save, RightAfterALoadGivesTheFileBackButForTheShortGroupsSpareBits) {
  Image image = loaded_image;
  image[kShortGroupOffset] |= 0x78;
  dir.write("tempfile.syx", image);
  load_back("tempfile.syx");
  ASSERT_EQ(loadflag, 1);
  save_with(typing("copy.syx"));
  Image saved = dir.read("copy.syx");
  ASSERT_EQ(saved.size(), image.size());
  EXPECT_EQ(saved[kShortGroupOffset], image[kShortGroupOffset] & 0x87);
  saved[kShortGroupOffset] = image[kShortGroupOffset];
  EXPECT_EQ(saved, image);
}

TEST_F(Save, LoadingTheSavedFileGivesBackTheOutputBank) {
  Bank output;
  std::memcpy(output, parm2, sizeof output);
  save_with(typing("round.syx"));
  load_back("round.syx");
  EXPECT_EQ(loadflag, 1);
  EXPECT_EQ(std::memcmp(parm, output, sizeof output), 0);
  EXPECT_EQ(std::memcmp(parm2, output, sizeof output), 0);
}

// Where the file system has no hard links, the name is created exclusively.
class SaveWithoutLinks : public Save, public ::testing::WithParamInterface<int> {};

TEST_P(SaveWithoutLinks, WritesTheFileAllTheSame) {
  const int why = GetParam();
  LinkHook hook([why](const char*, const char*) {
    errno = why;
    return -1;
  });
  auto pc = save_with(typing("nolink.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kWritten));
  EXPECT_EQ(dir.entries(), Names{"nolink.syx"});
  EXPECT_EQ(dir.read("nolink.syx"), expected_image);
  EXPECT_EQ(saveflag, 0);
  struct stat info {};
  ASSERT_EQ(stat((dir.path() / "nolink.syx").c_str(), &info), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
  // The file made under the name is no longer one to remove on a signal.
  platform::leftover::remove_now();
  EXPECT_EQ(dir.entries(), Names{"nolink.syx"});
}

TEST_P(SaveWithoutLinks, AWriteCutShortRemovesTheFileAgain) {
  const int why = GetParam();
  // The limit comes down once link has failed: the temporary file is
  // written whole, the one created under the name is cut.
  DefaultSizeSignal default_signal;
  KeepFileSizeLimit keep;
  LinkHook cut([why](const char*, const char*) {
    lower_file_size(8000);
    errno = why;
    return -1;
  });
  auto pc = save_with(typing("nolink.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kCannotWrite));
  EXPECT_EQ(dir.entries(), Names{});
  EXPECT_EQ(saveflag, 1);
}

INSTANTIATE_TEST_SUITE_P(Errors, SaveWithoutLinks, ::testing::Values(EPERM, EXDEV, ENOTSUP, ENOSYS),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return std::string(strerrorname_np(param_info.param));
                         });

// Another process creating a file of its own under the name.
void take_name(const char* to) {
  const int fd = open(to, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    (void)!write(fd, "theirs", 6);
    close(fd);
  }
}

// The write in two steps, as receive uses it: prepared before the bytes
// are there (only the temporary file, hidden or unnamed, exists), then
// committed or dropped.
TEST_F(Save, APreparedWriteIsCommittedOrLeavesNothing) {
  for (const bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "committed" : "dropped");
    {
      DumpWrite write;
      ASSERT_EQ(prepare_dump("new.syx", write).outcome, SaveOutcome::Written);
      const Names meanwhile = dir.entries();
      if (save_hooks().named_temporary_only) {
        ASSERT_EQ(meanwhile.size(), 1u);
        EXPECT_TRUE(meanwhile.front().starts_with(".new.syx.")) << meanwhile.front();
      } else {
        EXPECT_TRUE(meanwhile.empty());
      }
      if (commit) {
        EXPECT_EQ(commit_dump(write, expected_image.data()).outcome, SaveOutcome::Written);
      }
    }
    EXPECT_EQ(dir.entries(), commit ? Names{"new.syx"} : Names{});
    if (commit) {
      EXPECT_EQ(dir.read("new.syx"), expected_image);
    }
    std::filesystem::remove(dir.path() / "new.syx");
  }
}

TEST_F(Save, ANameTakenAfterThePreparationIsNotReplaced) {
  DumpWrite write;
  ASSERT_EQ(prepare_dump("new.syx", write).outcome, SaveOutcome::Written);
  take_name("new.syx");
  const SaveResult committed = commit_dump(write, expected_image.data());
  EXPECT_EQ(committed.outcome, SaveOutcome::Exists);
  EXPECT_EQ(committed.error, EEXIST);
  EXPECT_EQ(dir.entries(), Names{"new.syx"});
  EXPECT_EQ(dir.read("new.syx"), Image({'t', 'h', 'e', 'i', 'r', 's'}));
}

// What the write met travels with its outcome.
TEST_F(Save, TheOutcomeCarriesTheSystemsReason) {
  const SaveResult missing = write_dump("nodir/new.syx", expected_image.data());
  EXPECT_EQ(missing.outcome, SaveOutcome::CannotOpen);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(outcome_line(missing), "Could Not Open Output File!!! (No such file or directory)");
  const SaveResult too_long = write_dump((std::string(300, 'n') + ".syx").c_str(), expected_image.data());
  EXPECT_EQ(too_long.outcome, SaveOutcome::CannotOpen);
  EXPECT_EQ(too_long.error, ENAMETOOLONG);
  EXPECT_TRUE(dir.entries().empty());
}

// A file that appears under the name between the check and the last step
// is never replaced.
TEST_F(Save, ANameTakenMeanwhileIsNotReplaced) {
  LinkHook hook([](const char* from, const char* to) {
    take_name(to);
    return real_link(from, to);
  });
  auto pc = save_with(typing("race.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kExists));
  EXPECT_EQ(dir.entries(), Names{"race.syx"});
  EXPECT_EQ(dir.read("race.syx"), Image({'t', 'h', 'e', 'i', 'r', 's'}));
  EXPECT_EQ(saveflag, 1);
}

TEST_F(Save, ANameTakenMeanwhileWithoutLinksIsNotReplacedEither) {
  LinkHook hook([](const char*, const char* to) {
    take_name(to);
    errno = EPERM;
    return -1;
  });
  auto pc = save_with(typing("race.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kExists));
  EXPECT_EQ(dir.entries(), Names{"race.syx"});
  EXPECT_EQ(dir.read("race.syx"), Image({'t', 'h', 'e', 'i', 'r', 's'}));
}

// What the directory holds at a step of the save, for the hooks.
Names entries_at_step = {"not reached"};
Names entries_when_named = {"not reached"};
const TempDir* watched = nullptr;

void watch_steps(SaveStep step, const char*) {
  (step == SaveStep::BeforeSync ? entries_at_step : entries_when_named) = watched->entries();
}

// Where the file system offers unnamed files, nothing but the complete file
// under its name ever appears in the directory.
TEST_F(Save, AnUnnamedFileIsWrittenWhereTheFileSystemOffers) {
  const int probe = open(dir.path().c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files here: " << std::strerror(errno);
  close(probe);
  save_hooks().named_temporary_only = false;
  entries_at_step = entries_when_named = {"not reached"};
  save_hooks().at = watch_steps;
  watched = &dir;
  auto pc = save_with(typing("unnamed.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kWritten));
  EXPECT_EQ(entries_at_step, Names{}) << "before the sync";
  EXPECT_EQ(entries_when_named, Names{"unnamed.syx"});
  EXPECT_EQ(dir.read("unnamed.syx"), expected_image);
}

// The hidden named file is the one an ending signal removes; once the name
// is given, nothing is left to remove.
TEST_F(Save, TheNamedTemporaryIsKeptForTheEndingSignals) {
  save_hooks().named_temporary_only = true;
  entries_at_step = {"not reached"};
  save_hooks().at = [](SaveStep step, const char* temporary) {
    // Once only: with its file gone, the save goes on under the name itself.
    if (step != SaveStep::BeforeSync || entries_at_step != Names{"not reached"}) return;
    entries_at_step = watched->entries();
    platform::leftover::remove_now();  // as the handler of an ending signal does
    entries_when_named = watched->entries();
    EXPECT_NE(std::string(temporary).find(".signal.syx."), std::string::npos) << temporary;
  };
  watched = &dir;
  save_with(typing("signal.syx"));
  ASSERT_EQ(entries_at_step.size(), 1u);
  EXPECT_EQ(entries_at_step[0].rfind(".signal.syx.", 0), 0u) << entries_at_step[0];
  EXPECT_EQ(entries_when_named, Names{}) << "the hidden file was not removed";

  save_hooks().at = nullptr;
  auto pc = save_with(typing("kept.syx"));
  EXPECT_TRUE(outcome_shown(**pc, kWritten));
  platform::leftover::remove_now();
  EXPECT_TRUE(dir.exists("kept.syx"));
  EXPECT_EQ(dir.read("kept.syx"), expected_image);
}

// A name given survives a crash of the machine: the directory that holds it
// is synced once the name is there.
TEST_F(Save, TheDirectoryIsSyncedOnceTheNameIsThere) {
  testing_support::fs::create_directory(dir.path() / "sub");
  std::vector<std::string> syncs;
  fsync_hook = [&](int fd) {
    struct stat info {};
    const bool directory = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    syncs.push_back(std::string(directory ? "directory" : "file") +
                    (dir.exists("sub/s.syx") ? " with the name" : ""));
  };
  auto pc = save_with(typing("sub/s.syx"));
  fsync_hook = nullptr;
  EXPECT_TRUE(outcome_shown(**pc, kWritten));
  EXPECT_EQ(syncs, (std::vector<std::string>{"file", "directory with the name"}));
}

}  // namespace
