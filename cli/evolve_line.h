// The line face of an evolving session: its command lines read at a
// prompt on a terminal (with libedit, line_editor.h) or from a script on
// standard input, and its actions done in order: lines printed, sends and
// plays over the session's port, the bank written, the log kept.
#pragma once

#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "cli/evolve_options.h"
#include "cli/line_editor.h"
#include "cli/session_log.h"
#include "cli/session_port.h"
#include "evolve/session.h"
#include "midi/stop.h"
#include "platform/signal_ignored.h"

namespace cli {

// One stop guard lives for the whole session: Ctrl+C stops a send or a
// play and the session goes on at its prompt, or at the prompt ends it as
// quit does; any other ending signal, and any signal in a script, ends
// the session as signalled, the port's modes given back first.
class LineFace {
 public:
  LineFace(const EvolveOptions& options, bool at_prompt, SessionLog& log);

  // The port, before the session starts.
  Status open_port() { return port_.open(); }
  // Does the actions in order; the status to end with, when one ends the session.
  std::optional<int> run(evolve::Session& session, const evolve::Actions& actions);
  // The command lines, from the prompt or the script, until one ends the session.
  int read_commands(evolve::Session& session);

 private:
  std::optional<std::string> next_line(bool& interrupted);
  // After a stop: Ctrl+C at a prompt is answered and forgotten; any other
  // ending signal, or any in a script, ends the program as signalled.
  void answer_stop();
  void say(const evolve::Action& line);
  void record(const std::string& line);
  // After an action: standard output or the log lost just now ends a
  // script as a failed send does, after what is unsaved; at a prompt the
  // session goes on.
  std::optional<int> check_streams(evolve::Session& session);

  // A closed standard output or a log past a file-size limit fails a write
  // with an error number instead of ending the session with the port raw.
  // First here, so that they are given back last.
  platform::SignalIgnored pipe_{SIGPIPE};
  platform::SignalIgnored size_{SIGXFSZ};
  SessionLog& log_;
  bool output_lost_ = false;
  bool lost_now_ = false;
  bool at_prompt_;
  std::unique_ptr<midi::StopOnInterrupt> stop_;
  SessionPort port_;
  std::unique_ptr<LineEditor> editor_;
  ScriptReader script_;
};

}  // namespace cli
