/*
 * Makes the session's bank file under a name not yet taken: check_out prepares a write without
 * giving it an image, write_bank does the real one, and both word a failure through with_directory
 * as an Output fault.
 */
#include "cli/session_bank.h"

#include <sys/stat.h>

#include <cerrno>

#include "cli/cli.h"
#include "timbrale/dumpfile.h"

namespace cli {

namespace {

// A name refused as taken, with the reason when it is a directory's.
SaveResult with_directory(const char* path, SaveResult result) {
  struct stat info {};
  if (result.outcome == SaveOutcome::Exists && stat(path, &info) == 0 && S_ISDIR(info.st_mode))
    result.error = EISDIR;
  return result;
}

}  // namespace

Status check_out(const char* out) {
  DumpWrite trial;
  const SaveResult prepared = prepare_dump(out, trial);
  if (prepared.outcome == SaveOutcome::Written) return {};
  return file_fault(out, outcome_line(with_directory(out, prepared)), FaultKind::Output);
}

BankWritten write_bank(const evolve::Action& action) {
  const SaveResult saved = write_dump(action.text.c_str(), action.image.data());
  if (saved.outcome == SaveOutcome::Written) return {evolve::Written::Done, {}};
  // The name can be taken between the trial and the save, so Exists is told apart here too.
  return {
      saved.outcome == SaveOutcome::Exists ? evolve::Written::Exists : evolve::Written::Failed,
      file_fault(action.text, outcome_line(with_directory(action.text.c_str(), saved)), FaultKind::Output)};
}

}  // namespace cli
