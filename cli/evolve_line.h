// The line face of an evolving session: its command lines read at a
// prompt on a terminal (with libedit, line_editor.h) or from a script on
// standard input, its lines printed on standard output and standard error.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/evolve_options.h"
#include "cli/line_editor.h"
#include "cli/session_face.h"
#include "cli/session_log.h"
#include "evolve/session.h"

namespace cli {

// Ctrl+C stops a send or a play and the session goes on at its prompt,
// or at the prompt ends it as quit does; any other ending signal, and any
// signal in a script, ends the session as signalled, the port's modes
// given back first.
class LineFace final : public SessionFace {
 public:
  LineFace(const EvolveOptions& options, bool at_prompt, SessionLog& log);

  // The command lines, from the prompt or the script, until one ends the session.
  int read_commands(evolve::Session& session) override;
  // At a prompt, with the terminal's echo held while the actions are done
  // (EchoHeld): a line typed meanwhile is the next prompt's.
  std::optional<int> run(evolve::Session& session, const evolve::Actions& actions) override;

 private:
  std::optional<std::string> next_line(bool& interrupted);
  void say(const evolve::Action& line) override;
  void warn(const std::string& text) override;
  void error(const std::string& text) override;
  // After a stop: Ctrl+C at a prompt is answered and forgotten; any other
  // ending signal, or any in a script, ends the program as signalled.
  void answer_stop(evolve::Session& session) override;
  // After an action: standard output or the log lost just now ends a
  // script as a failed send does, after what is unsaved; at a prompt the
  // session goes on.
  std::optional<int> check_streams(evolve::Session& session) override;
  bool output_lost() const override { return output_lost_; }

  bool output_lost_ = false;
  bool at_prompt_;
  std::unique_ptr<LineEditor> editor_;
  std::optional<EchoHeld> quiet_;
  ScriptReader script_;
};

}  // namespace cli
