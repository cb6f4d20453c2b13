#include "cli/evolve_line.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/cli.h"
#include "cli/session_bank.h"
#include "cli/streams.h"
#include "cli/terminal_text.h"
#include "midi/transfer.h"

namespace cli {

namespace {

using evolve::Action;
using evolve::Actions;

constexpr const char* kPrompt = "evolve> ";

}  // namespace

LineFace::LineFace(const EvolveOptions& options, bool at_prompt, SessionLog& log)
    : log_(log),
      at_prompt_(at_prompt),
      stop_(std::make_unique<midi::StopOnInterrupt>()),
      port_(options.port, options.pace.value_or(midi::kWireBytesPerSecond), *stop_) {}

void LineFace::answer_stop() {
  const int signal = stop_->signal();
  if (signal == 0) return;
  if (signal == SIGINT && at_prompt_) {
    stop_->clear();
    return;
  }
  std::fflush(stdout);
  log_.flush();
  port_.close();  // a terminal's settings are given back first
  stop_.reset();
  midi::end_as_signalled(signal);
}

std::optional<int> LineFace::run(evolve::Session& session, const Actions& actions) {
  bool play_stopped = false;
  for (const Action& action : actions) {
    std::optional<int> status;
    switch (action.kind) {
      case Action::Kind::Say:
        // After a stop in `play all`, the lines of programs not played are not said.
        if (!play_stopped) say(action);
        break;
      case Action::Kind::Warn:
        // A notice is broken between words to the terminal's width.
        std::fflush(stdout);
        tell(action.text);
        break;
      case Action::Kind::Error:
        std::fflush(stdout);
        fail("", action.text);
        break;
      case Action::Kind::Record:
        record(action.text);
        break;
      case Action::Kind::Send:
        status = run(session, session.sent(port_.send(action)));
        break;
      case Action::Kind::Play:
        if (play_stopped) break;
        status = run(session, session.played(port_.play(action, play_stopped)));
        break;
      case Action::Kind::Write: {
        const BankWritten written = write_bank(action);
        if (!written.status) cli::say(written.status.fault());
        status = run(session, session.written(written.outcome));
        break;
      }
      case Action::Kind::End:
        // A log or standard output lost on the way was a failure, said
        // when it happened, though the session went on at its prompt.
        return action.status == 0 && (log_.lost() || output_lost_) ? kFault : action.status;
    }
    answer_stop();
    if (status) return status;
    if ((status = check_streams(session))) return status;
  }
  return std::nullopt;
}

void LineFace::say(const Action& line) {
  if (output_lost_) return;  // said once already: nothing reaches it
  if (line.as_is) {
    std::printf("%s\n", line.text.c_str());
    return;
  }
  // A row of two columns: the label, blanks to the column, then the text.
  std::string lead = line.label;
  if (!lead.empty()) lead.append(static_cast<std::size_t>(std::max(line.column - columns_of(lead), 1)), ' ');
  put_lines(stdout, line.text, {lead, columns_of(lead)});
}

void LineFace::record(const std::string& line) {
  const Status recorded = log_.record(line);
  if (recorded) return;
  cli::say(recorded.fault());
  lost_now_ = true;
}

std::optional<int> LineFace::check_streams(evolve::Session& session) {
  if (const Status flushed = output_lost_ ? Status() : flush_output(); !flushed) {
    cli::say(flushed.fault());
    output_lost_ = true;
    lost_now_ = true;
  }
  if (!std::exchange(lost_now_, false) || at_prompt_) return std::nullopt;
  run(session, session.finish());
  return kFault;
}

std::optional<std::string> LineFace::next_line(bool& interrupted) {
  std::optional<std::string> line;
  if (at_prompt_) {
    if (!editor_) {
      editor_ = std::make_unique<LineEditor>();
      if (!editor_->editing()) cli::say(editor_->editing().fault());
    }
    line = editor_->read(kPrompt);
  } else {
    line = script_.next(stop_->fd());
  }
  interrupted = stop_->asked();
  return line;
}

int LineFace::read_commands(evolve::Session& session) {
  for (;;) {
    bool interrupted = false;
    std::optional<std::string> line = next_line(interrupted);
    if (interrupted) {
      if (at_prompt_ && stop_->signal() == SIGINT) {
        std::fputc('\n', stderr);
        line = "quit";  // Ctrl+C at the prompt ends the session as quit does
      }
      answer_stop();
    } else if (!line && at_prompt_) {
      std::fputc('\n', stderr);
      line = "quit";  // so does Ctrl+D: asked once, as quit asks
    }
    const bool too_long = at_prompt_ ? line && line->size() > kLongestLine : script_.too_long();
    const Actions actions = too_long ? session.too_long(kLongestLine)
                            : line   ? session.command(*line)
                                     : session.finish();
    if (const std::optional<int> status = run(session, actions)) return *status;
  }
}

}  // namespace cli
