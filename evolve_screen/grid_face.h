// The full-screen face of an evolving session (timbrale evolve --screen):
// the candidates in a grid on the PC's screen, heard and ranked with single
// keys. It drives the same session as the prompt, with the command lines
// the prompt would type (`play 86`, `drop 88`, `pick 86 91 95`, `keep 86 20
// NAME`, `save`, `quit`), through the same doings (SessionFace: the port,
// the log, the stop guard), so that its log replays at the prompt.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/evolve_options.h"
#include "cli/progress.h"
#include "cli/session_face.h"
#include "cli/session_log.h"
#include "cli/voice.h"
#include "evolve/session.h"
#include "evolve_screen/grid_view.h"
#include "evolve_screen/marks.h"
#include "platform/pc.h"
#include "timbrale/fault.h"

namespace evolve_screen {

// What the port and the session say, as the screen keeps it: the messages
// of the last command, the progress of a send. Each new one is shown at once.
class ScreenVoice : public cli::Voice {
 public:
  void line(const std::string& text) override { add(Message::Kind::Line, text); }
  void notice(const std::string& text) override { add(Message::Kind::Notice, text); }
  void fault(const Fault& fault) override { add(Message::Kind::Error, fault.text); }
  void progress(std::int32_t done, std::int32_t total) override;
  void progress_end() override;

 protected:
  void add(Message::Kind kind, const std::string& text);
  // A new command's messages begin.
  void forget_messages() { messages_.clear(); }
  // Draws the screen as it stands and shows it.
  virtual void refresh() = 0;

  std::vector<Message> messages_;  // in code page 437
  std::optional<std::string> progress_line_;

 private:
  std::optional<cli::ProgressLines> progress_;
};

class GridFace final : private ScreenVoice, public cli::SessionFace {
 public:
  // The screen's backend (the terminal, or a test's keys), made once the
  // stop guard is there, whose descriptor its key wait watches; null, with
  // the reason in why, when there is none.
  using Screen = std::function<std::unique_ptr<platform::Backend>(int stop_fd, std::string& why)>;

  // The face on the screen; key_fd (the terminal's input, or -1) is watched
  // while a candidate plays, so that a key ends it. The usage fault
  // "--screen: ..." when the screen cannot be had.
  static Result<std::unique_ptr<GridFace>> open(const cli::EvolveOptions& options, cli::SessionLog& log,
                                               const Screen& screen, int key_fd);
  ~GridFace() override;

  std::optional<int> run(evolve::Session& session, const evolve::Actions& actions) override;
  // The keys, until the session ends; then the screen is given back and
  // what is left behind is said on standard error.
  int read_commands(evolve::Session& session) override;

  // The machine the screen is drawn on, for the tests.
  platform::Pc& machine() { return **machine_; }

 private:
  GridFace(const cli::EvolveOptions& options, cli::SessionLog& log);

  // What one command line did.
  struct Outcome {
    std::optional<int> ended;  // the status the session ends with
    bool refused = false;
    bool played = false;  // it had a program played
  };
  Outcome command(const std::string& line);
  // One key; the status when the session ends.
  std::optional<int> key(platform::Key key);
  std::optional<int> grid_key(platform::Key key);
  std::optional<int> mark_key(std::uint8_t ch);
  std::optional<int> move(int to);
  std::optional<int> breed();
  std::optional<int> play_all();
  std::optional<int> keep();
  std::optional<int> save();
  std::optional<int> quit();
  void notes();
  void notes_off();
  void show_keys();
  void refuse(const std::string& why);
  // A field typed in on the entry row; nothing when Esc cancels it.
  std::optional<std::string> entry(const std::string& prompt, const std::string& start, int width,
                                   std::uint8_t attribute);
  // The key that stopped a play, read so that it does nothing more.
  void swallow_key();

  void refresh() override;
  void take_session();
  ScreenView view() const;
  std::string status_line() const;
  std::string kept_words() const;
  std::string kept_line() const;
  int candidate(int index) const;
  int count() const;

  void say(const evolve::Action& line) override;
  void warn(const std::string& text) override { notice(text); }
  void error(const std::string& text) override { add(Message::Kind::Error, text); }
  void answer_stop(evolve::Session& session) override;
  // Gives the screen back, says what the session leaves behind, and returns status.
  int leave(int status);

  struct KeptMark {
    int generation = 0;
    int program = 0;
    int at = 0;
  };

  std::unique_ptr<platform::ScopedPc> machine_;
  evolve::Session* session_ = nullptr;
  Marks marks_;
  std::vector<KeptMark> kept_;
  // What the session shows, as taken after its last command.
  std::vector<CellView> cells_;
  int cells_generation_ = 0;
  std::string status_;
  std::string kept_words_;
  int cursor_ = 0;
  int top_ = 0;
  bool play_on_move_ = false;
  bool asking_quit_ = false;       // q asked once; q again ends
  bool session_asked_quit_ = false;  // the session asked, and will end at the next quit
  std::vector<Message> quit_words_;  // what it said when it asked
};

}  // namespace evolve_screen
