// Seams for the tests of the safe writer of new files (newfile.h), which
// saves dump files: a way to take the named temporary file where an unnamed
// one is offered, and a call at the points where a save is most worth
// interrupting. Nothing sets them in the shipped program.
#pragma once

enum class SaveStep {
  BeforeSync,  // the bytes are written, not yet synced: the slowest step follows
  Named,       // the file has its name, the directory is not yet synced
};

struct SaveHooks {
  bool named_temporary_only = false;
  // temporary is the name of the file being written, or "" for an unnamed one.
  void (*at)(SaveStep step, const char* temporary) = nullptr;
};

SaveHooks& save_hooks();
