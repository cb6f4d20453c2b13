// A face of an evolving session: what every face does with the session's
// actions, in order (lines said, sends and plays over the session's port,
// the bank written, the log kept), under one stop guard for the whole
// session. The line face (evolve_line.h) reads command lines from a prompt
// or a script; the full-screen face, a layer above this one, makes them
// from keys. Each says the lines in its own way.
#pragma once

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/evolve_options.h"
#include "cli/session_log.h"
#include "cli/session_port.h"
#include "cli/voice.h"
#include "evolve/session.h"
#include "midi/stop.h"
#include "platform/signal_ignored.h"
#include "timbrale/fault.h"

namespace cli {

class SessionFace {
 public:
  virtual ~SessionFace() = default;
  SessionFace(const SessionFace&) = delete;
  SessionFace& operator=(const SessionFace&) = delete;

  // The port, before the session starts.
  Status open_port() { return port_.open(); }
  // Does the actions in order; the status to end with, when one ends the session.
  virtual std::optional<int> run(evolve::Session& session, const evolve::Actions& actions);
  // The session's commands, until one ends it; the status to end with.
  virtual int read_commands(evolve::Session& session) = 0;

 protected:
  // voice says what the port and the log say (a send, its progress, a failure).
  SessionFace(const EvolveOptions& options, SessionLog& log, Voice& voice);

  // A line of the session: a result (Say), a notice (Warn), what was refused (Error).
  virtual void say(const evolve::Action& line) = 0;
  virtual void warn(const std::string& text) = 0;
  virtual void error(const std::string& text) = 0;
  // After each action, and wherever a face waits: a stop asked for is
  // answered (forgotten, or the session ended).
  virtual void answer_stop(evolve::Session& session) = 0;
  // After each action: the status that ends the session when a stream was
  // lost just now and the face cannot go on without it.
  virtual std::optional<int> check_streams(evolve::Session&) { return std::nullopt; }
  // Whether standard output was lost on the way (the session then ends with
  // a failure, however it ends).
  virtual bool output_lost() const { return false; }

  // A Play action with the notes the face plays.
  evolve::Action with_notes(const evolve::Action& play) const;
  // The line into the log; a log lost just now is said, and lost_now_ set.
  void record(const std::string& line);
  // Ends the program as the signal would, the port given back first; the
  // face has given back what it holds (its terminal) before. Returns only
  // when the signal is ignored.
  void end_as_signalled(int signal);
  // Whether a stop (or input, with SessionPort::stop_on_input) ended the
  // last play done; the plays after it in the same actions were left out.
  bool stopped_play_ = false;
  // The note or chord a face plays instead of --note's, once it is changed
  // (the screen's `o`; none: the program change alone).
  std::optional<std::vector<int>> notes_;

  // A closed standard output or a log past a file-size limit fails a write
  // with an error number instead of ending the session with the port raw.
  // First here, so that they are given back last.
  platform::SignalIgnored pipe_{SIGPIPE};
  platform::SignalIgnored size_{SIGXFSZ};
  SessionLog& log_;
  Voice& voice_;
  std::unique_ptr<midi::StopOnInterrupt> stop_;
  SessionPort port_;
  bool lost_now_ = false;

};

// The full-screen face (`evolve --screen`) lives above this layer: the
// program hands over the function that makes it, on the terminal, once the
// files are read and tried and before the port is opened; its fault when
// it cannot be made (no terminal that can show it).
using ScreenFaceMaker = Result<std::unique_ptr<SessionFace>> (*)(const EvolveOptions& options, SessionLog& log);
void set_screen_face(ScreenFaceMaker make);
// The function given, or null when none was.
ScreenFaceMaker screen_face();

}  // namespace cli
