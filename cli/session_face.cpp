/*
 * Carries out a session's actions in order and feeds the results back: the outcome of a send, play
 * or write goes to the session, whose answer is a new list that run does at once, before the rest
 * of the old one. After an action a stop is answered and the streams are checked, unless the
 * action was an End, which returns directly.
 */
#include "cli/session_face.h"

#include <cstdio>

#include "cli/cli.h"
#include "cli/session_bank.h"
#include "midi/transfer.h"

namespace cli {

using evolve::Action;
using evolve::Actions;

// stop_ is declared before port_ and so is made first; port_ is built from *stop_, and the other
// order would dereference a null pointer.
SessionFace::SessionFace(const EvolveOptions& options, SessionLog& log, Voice& voice)
    : log_(log),
      voice_(voice),
      stop_(std::make_unique<midi::StopOnInterrupt>()),
      port_(options.port, options.pace.value_or(midi::kWireBytesPerSecond), *stop_, voice) {}

evolve::Action SessionFace::with_notes(const evolve::Action& play) const {
  evolve::Action changed = play;
  if (notes_) changed.audition.notes = *notes_;
  return changed;
}

std::optional<int> SessionFace::run(evolve::Session& session, const Actions& actions) {
  bool play_stopped = false;
  for (const Action& action : actions) {
    std::optional<int> status;
    switch (action.kind) {
      case Action::Kind::Say:
        // After a stop in `play all`, the lines of programs not played are not said.
        if (!play_stopped) say(action);
        break;
      case Action::Kind::Warn:
        warn(action.text);
        break;
      case Action::Kind::Error:
        error(action.text);
        break;
      case Action::Kind::Record:
        record(action.text);
        break;
      case Action::Kind::Send:
        status = run(session, session.sent(port_.send(action)));
        break;
      case Action::Kind::Play:
        if (play_stopped) break;
        status = run(session, session.played(port_.play(with_notes(action), play_stopped)));
        // Set after the nested run, which may have written it for plays of its own.
        stopped_play_ = play_stopped;
        break;
      case Action::Kind::Write: {
        const BankWritten written = write_bank(action);
        if (!written.status) voice_.fault(written.status.fault());
        status = run(session, session.written(written.outcome));
        break;
      }
      case Action::Kind::End:
        // A log or standard output lost on the way was a failure, said
        // when it happened, though the session went on.
        return action.status == 0 && (log_.lost() || output_lost()) ? kFault : action.status;
    }
    answer_stop(session);
    if (status) return status;
    if ((status = check_streams(session))) return status;
  }
  return std::nullopt;
}

void SessionFace::record(const std::string& line) {
  const Status recorded = log_.record(line);
  if (recorded) return;
  voice_.fault(recorded.fault());
  lost_now_ = true;
}

void SessionFace::end_as_signalled(int signal) {
  std::fflush(stdout);
  port_.close();  // a terminal's settings are given back first
  // Done after the port is closed, since port_ was given this guard. stop_ is null from here on,
  // even when an ignored signal lets the call return.
  stop_.reset();
  midi::end_as_signalled(signal);
}

namespace {

ScreenFaceMaker the_screen_face = nullptr;

}  // namespace

void set_screen_face(ScreenFaceMaker make) {
  the_screen_face = make;
}

ScreenFaceMaker screen_face() {
  return the_screen_face;
}

}  // namespace cli
