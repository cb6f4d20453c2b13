/*
 * Takes command lines from a line editor at a prompt, or from a script otherwise, and prints what
 * the session answers. read_commands loops: next_line fetches a line, the session turns it (or the
 * end of input) into actions, and run has SessionFace::run carry them out until one yields an exit
 * status. Two flags record trouble with the streams: output_lost_ stays set once standard output
 * has failed, while lost_now_ marks a loss not yet acted on, which check_streams consumes.
 */
#include "cli/evolve_line.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/cli.h"
#include "cli/streams.h"
#include "cli/terminal_text.h"

namespace cli {

namespace {

using evolve::Action;
using evolve::Actions;

constexpr const char* kPrompt = "evolve> ";

}  // namespace

LineFace::LineFace(const EvolveOptions& options, bool at_prompt, SessionLog& log)
    : SessionFace(options, log, standard_voice()), at_prompt_(at_prompt) {}

void LineFace::answer_stop(evolve::Session&) {
  const int signal = stop_->signal();
  if (signal == 0) return;
  if (signal == SIGINT && at_prompt_) {
    stop_->clear();
    return;
  }
  quiet_.reset();  // the terminal as it was, before the program ends
  end_as_signalled(signal);
}

std::optional<int> LineFace::run(evolve::Session& session, const Actions& actions) {
  // The nested run that check_streams makes happens only in a script, where there is no echo to
  // hold, so it cannot disturb a hold in force.
  if (at_prompt_) quiet_.emplace(STDIN_FILENO);
  const std::optional<int> status = SessionFace::run(session, actions);
  quiet_.reset();
  return status;
}

void LineFace::say(const Action& line) {
  if (output_lost_) return;  // said once already: nothing reaches it
  if (line.as_is) {
    std::printf("%s\n", line.text.c_str());
    return;
  }
  // A row of two columns: the label, blanks to the column, then the text.
  std::string lead = line.label;
  // At least one blank always parts label and text: with column 10, a label 6 columns wide gets 4
  // blanks, and one 12 wide gets 1 rather than a negative count.
  if (!lead.empty()) lead.append(static_cast<std::size_t>(std::max(line.column - columns_of(lead), 1)), ' ');
  put_lines(stdout, line.text, {lead, columns_of(lead)});
}

// A notice is broken between words to the terminal's width.
void LineFace::warn(const std::string& text) {
  // What is still buffered goes out first, so that the notice doesn't overtake lines printed
  // before it.
  std::fflush(stdout);
  tell(text);
}

void LineFace::error(const std::string& text) {
  std::fflush(stdout);
  fail("", text);
}

std::optional<int> LineFace::check_streams(evolve::Session& session) {
  // Once output is lost the flush is skipped and counts as good, so the fault is said a single
  // time.
  if (const Status flushed = output_lost_ ? Status() : flush_output(); !flushed) {
    cli::say(flushed.fault());
    output_lost_ = true;
    lost_now_ = true;
  }
  // Cleared before run is called below, since that run's actions come back through this check and
  // would otherwise finish the session again.
  if (!std::exchange(lost_now_, false) || at_prompt_) return std::nullopt;
  run(session, session.finish());
  return kFault;
}

std::optional<std::string> LineFace::next_line(bool& interrupted) {
  std::optional<std::string> line;
  if (at_prompt_) {
    // Made at the first prompt and kept, so a fault in setting up editing is said once, not at
    // each prompt.
    if (!editor_) {
      editor_ = std::make_unique<LineEditor>();
      if (!editor_->editing()) cli::say(editor_->editing().fault());
    }
    line = editor_->read(kPrompt);
  } else {
    line = script_.next(stop_->fd());
  }
  // Asked after the read, so that a signal arriving during the wait is seen along with whatever
  // line came back.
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
      answer_stop(session);
    } else if (!line && at_prompt_) {
      std::fputc('\n', stderr);
      line = "quit";  // so does Ctrl+D: asked once, as quit asks
    }
    // The editor's line is measured here; the script's reader keeps its own flag.
    const bool too_long = at_prompt_ ? line && line->size() > kLongestLine : script_.too_long();
    const bool unread = !line && !at_prompt_ && script_.failed();
    if (unread)
      cli::say(file_fault("standard input", script_.failure()));
    // Length is judged first, so an overlong line is never run as a command. A script that simply
    // ends finishes with 0, one that failed to read with the input fault's status.
    const Actions actions = too_long ? session.too_long(kLongestLine)
                            : line   ? session.command(*line)
                                     : session.finish(unread ? exit_status(FaultKind::Input) : 0);
    if (const std::optional<int> status = run(session, actions)) return *status;
  }
}

}  // namespace cli
