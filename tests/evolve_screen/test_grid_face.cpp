// The evolving session's full screen, headless: keys from a script on the
// offline engine, the screen read back (the grid, the marks, the status, the
// messages), and the command lines it gives the session, which a session
// fed the same lines at the prompt turns into the same bank.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/evolve_options.h"
#include "cli/session_log.h"
#include "evolve/plan.h"
#include "evolve/session.h"
#include "evolve_screen/grid_face.h"
#include "evolve_screen/grid_view.h"
#include "platform/headless.h"
#include "tests/support/support.h"
#include "toolkit/colours.h"
#include "tools/demo_bank.h"

namespace {

using evolve_screen::GridFace;
using testing_support::TempDir;

// Binary mode keeps the bytes as they were written, line ends included. A file that cannot be
// opened reads as an empty string, not as an error, so callers have to check for that themselves.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A line counts only once its '\n' is there: "a\nb" gives just "a". A last log line written
// without its line end would therefore be absent from the comparisons.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Text with each run of blanks as one blank, and none at its ends: words
// as said, however they are broken into rows.
std::string collapsed(const std::string& text) {
  // Only ' ' counts as a blank here; a tab or a line end is copied like a letter.
  std::string words;
  for (char c : text) {
    // Skips a blank at the start or right after another one, so words never holds two in a row and
    // a single pop_back is enough to clear the end.
    if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
    words += c;
  }
  if (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// Passed to the log when it is opened and expected back as its first line by logged().
constexpr const char* kComment = "# timbrale evolve --model 3 --seed 11 --offline in.syx out.syx";

// A session at the screen on the demo bank, offline, with a log; its keys
// are pressed until they run out (the screen stays as they left it) or the
// session ends.
class ScreenSession {
 public:
  // The whole script runs inside the constructor, so a test sees only the state after the last
  // key. To look at a moment in between, a test builds another ScreenSession with a shorter
  // script, as the quit test does.
  explicit ScreenSession(const std::string& keys, int first = evolve::kDefaultFirst,
                         int last = evolve::kDefaultLast) {
    testing_support::reset_program();
    settings_.model = 3;
    settings_.first = first;
    settings_.last = last;
    // The seed is fixed, and replayed() copies these settings, so the second session breeds from
    // the same random start and the two banks can be compared.
    settings_.seed = 11;
    settings_.offline = true;
    settings_.in = "in.syx";
    settings_.out = out_path();
    const std::vector<std::uint8_t> image = make_demo_image();
    image_.assign(image.begin(), image.end());
    make_demo_bank(bank_);
    EXPECT_TRUE(log_.open(log_path().c_str(), kComment).ok());
    session_ = std::make_unique<evolve::Session>(settings_, image_, bank_);
    // The factory holds its own copy of the keys and ignores both of its arguments: whatever
    // screen is asked for, it hands back a backend that plays the script.
    const auto screen = [keys](int, std::string&) -> std::unique_ptr<platform::Backend> {
      return std::make_unique<platform::ScriptBackend>(platform::parse_keys(keys));
    };
    Result<std::unique_ptr<GridFace>> face = GridFace::open(cli::EvolveOptions{}, log_, screen, -1);
    EXPECT_TRUE(face.ok());
    face_ = std::move(*face);
    // Capturing starts after the screen is open and stops after the try block, so told_ holds what
    // run() and read_commands() wrote. GoogleTest allows one stderr capture at a time, so each
    // start needs its matching GetCapturedStderr(), which is also reached when the keys run out.
    testing::internal::CaptureStderr();
    try {
      // When the keys run out, the exception leaves before the assignment, so status_ stays empty.
      // That is how the tests tell a session still waiting for a key from one that ended.
      status_ = face_->run(*session_, session_->start());
      // Command reading follows only if run() came back without a status; a status from run() is
      // final.
      if (!status_) status_ = face_->read_commands(*session_);
    } catch (const platform::KeysExhausted&) {
    }
    told_ = testing::internal::GetCapturedStderr();
  }

  // The status the session ended with; nothing while it waits for a key.
  std::optional<int> status() const { return status_; }
  // What was said on standard error once the screen was given back.
  const std::string& told() const { return told_; }
  platform::Pc& machine() { return face_->machine(); }
  std::string row(int r) { return platform::screen_row(machine(), r); }
  std::string text(int column, int row, int width) { return platform::screen_text(machine(), column, row, width); }
  std::string screen() { return testing_support::screen_dump(machine()); }
  // The log's command lines, after its comment.
  std::vector<std::string> logged() const {
    // The file is read afresh at each call while log_ still has it open, so a line shows up here
    // only once the log has passed it on to the file.
    std::vector<std::string> lines = lines_of(read_text(log_path()));
    // An ASSERT macro needs a function returning void, so this one uses EXPECT and then guards
    // front() and erase() by hand against an empty log.
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
      EXPECT_EQ(lines.front(), kComment);
      lines.erase(lines.begin());
    }
    return lines;
  }
  // The bank a session given the logged lines at the prompt makes.
  evolve::Image replayed() const {
    // The replay keeps the seed, the model and the range but gets an output file of its own, so a
    // logged "save" cannot overwrite the out.syx that the test examines.
    evolve::Settings script = settings_;
    script.script = true;
    script.out = (dir_.path() / "replayed.syx").string();
    evolve::Session prompt(script, image_, bank_);
    // The first generation has to exist before the logged lines can name its candidates, so
    // start() comes before any command.
    prompt.start();
    // The results of the commands are not looked at: a line that the prompt refuses shows only as
    // a difference between the two images.
    for (const std::string& line : logged()) prompt.command(line);
    return prompt.image();
  }
  const evolve::Session& session() const { return *session_; }
  bool out_written() const { return dir_.exists("out.syx"); }
  std::vector<std::uint8_t> out() const { return dir_.read("out.syx"); }

 private:
  std::string out_path() const { return (dir_.path() / "out.syx").string(); }
  std::string log_path() const { return (dir_.path() / "s.log").string(); }

  // Declared first and so destroyed last: the log, the session and the screen are gone before the
  // directory that holds their files.
  TempDir dir_;
  evolve::Settings settings_;
  evolve::Image image_;
  Bank bank_{};
  cli::SessionLog log_;
  std::unique_ptr<evolve::Session> session_;
  // Declared after the log and the session it works with, so it is destroyed before them. It stays
  // alive after the script, which lets the tests read the screen through machine().
  std::unique_ptr<GridFace> face_;
  std::optional<int> status_;
  std::string told_;
};

// The column and row where candidate index's cell begins.
int cell_column(int index) {
  // Cells fill row by row, and columns count from 1. With four cells of 20 columns to a row, index
  // 7 gives 7 % 4 = 3 and column 1 + 3 * 20 = 61. This holds only while the grid is not scrolled.
  return 1 + index % evolve_screen::kCellsPerRow * evolve_screen::kCellWidth;
}
int cell_row(int index) {
  // The division has to drop its remainder before the multiplication: with cells five rows high,
  // index 7 gives 7 / 4 = 1 and row 1 + 1 * 5 = 6.
  return 1 + index / evolve_screen::kCellsPerRow * evolve_screen::kCellHeight;
}

TEST(GridFace, ShowsEachCandidateWithHowItWasMadeTheStatusAndTheKeys) {
  // With no keys at all, the screen is drawn once and the first wait for a key ends the script.
  ScreenSession at("");
  ASSERT_FALSE(at.status());
  const std::vector<evolve::Origin>& origins = at.session().origins();
  for (int index = 0; index < 16; ++index) {
    const int column = cell_column(index);
    const int row = cell_row(index);
    const std::string number = std::to_string(84 + index);
    // Thirteen columns hold the program number, a blank and a ten-character name, as in "84 Dark
    // Pa 84".
    EXPECT_EQ(at.text(column + 1, row, 13), number + " Dark Pa " + number) << at.screen();
    // How it was made, in the words of the prompt's list, over the cell's rows.
    std::string shown;
    // The text inside the frame is 18 columns wide. The blank added after each row keeps the last
    // word of one row from joining the first word of the next, and collapsed() then removes the
    // padding.
    for (int r = 1; r <= evolve_screen::kOriginRows; ++r) shown += at.text(column + 1, row + r, 18) + " ";
    std::string words = evolve::origin_text(origins[static_cast<std::size_t>(index)]);
    EXPECT_TRUE(contains(collapsed(shown), words)) << shown << " | " << words;
  }
  // The cursor's cell has a double frame.
  EXPECT_EQ(at.text(1, 1, 1), "╔");
  // Column 21 is where candidate 1 begins, 1 + 1 * 20; its single frame shows that only the
  // cursor's cell is drawn double.
  EXPECT_EQ(at.text(21, 1, 1), "┌");
  EXPECT_TRUE(at.row(21).starts_with(" Generation 1   spread ")) << at.row(21);
  EXPECT_TRUE(contains(at.row(21), "model 3 Dark Pad   offline")) << at.row(21);
  EXPECT_TRUE(at.row(22).starts_with(" Kept: nothing yet")) << at.row(22);
  EXPECT_TRUE(at.row(23).starts_with(" generation 1 from the model 3, spread ")) << at.row(23);
  EXPECT_TRUE(at.row(25).starts_with(" Space play  p all  1-5 rank  x drop  n next  k keep  s save  ? keys  q end"));
  EXPECT_TRUE(at.logged().empty());
}

TEST(GridFace, RanksAndDropsShowOnTheirCandidatesAndStayTheScreensUntilNext) {
  // The cursor starts on 84. Two steps right reach index 2, which is 86, for rank 1; down and
  // right reach index 7, which is 91, for rank 2; three steps left reach index 4, which is 88, to
  // be dropped.
  ScreenSession at("{Right}{Right}1{Down}{Right}2{Left}{Left}{Left}x");
  ASSERT_FALSE(at.status());
  EXPECT_EQ(at.text(cell_column(2) + 15, cell_row(2), 3), "[1]") << at.screen();
  EXPECT_EQ(at.text(cell_column(7) + 15, cell_row(7), 3), "[2]");
  EXPECT_EQ(at.text(cell_column(4) + 11, cell_row(4) + 4, 7), "dropped");
  // Index 5 was passed over without a mark, so its top frame runs on where a rank would stand.
  EXPECT_EQ(at.text(cell_column(5) + 15, cell_row(5), 3), "───");
  // Marks reach neither the session nor the log until n turns them into command lines.
  EXPECT_TRUE(at.logged().empty());
}

TEST(GridFace, NextBreedsFromTheMarksWithThePromptsLines) {
  ScreenSession at("{Right}{Right}1{Down}{Right}2{Left}{Left}{Left}xn");
  ASSERT_FALSE(at.status());
  // The drop comes before the pick, and the pick names the candidates by rank. The order in which
  // the keys were pressed does not matter.
  EXPECT_EQ(at.logged(), (std::vector<std::string>{"drop 88", "pick 86 91"}));
  EXPECT_TRUE(at.row(21).starts_with(" Generation 2   spread ")) << at.row(21);
  EXPECT_TRUE(at.row(23).starts_with(" generation 2 from generation 1's 86, 91")) << at.row(23);
  // A new generation starts without marks.
  EXPECT_EQ(at.text(cell_column(2) + 15, cell_row(2), 3), "───") << at.screen();
  // The cursor stays on index 4 in the new generation, so the plain bottom frame that replaces
  // "dropped" is a double one.
  EXPECT_EQ(at.text(cell_column(4) + 11, cell_row(4) + 4, 7), "═══════");
  // Equal images show that the log holds all that is needed to reach this bank from the prompt.
  EXPECT_EQ(at.replayed(), at.session().image());
  // The candidate ranked 1 is carried over as the first of the new generation.
  EXPECT_EQ(evolve::origin_text(at.session().origins()[0]), "the best so far (86 of generation 1)");
}

TEST(GridFace, KeepAsksWhereAndTheNameAndMarksTheCandidate) {
  // Four steps right go from index 0 to index 4: past the end of a row the cursor moves on to the
  // start of the next.
  ScreenSession at("{Right}{Right}{Right}{Right}k20{Enter}Warm Pad{Enter}");
  ASSERT_FALSE(at.status());
  EXPECT_EQ(at.logged(), std::vector<std::string>{"keep 88 20 Warm Pad"});
  EXPECT_EQ(at.text(cell_column(4) + 1, cell_row(4) + 4, 10), "kept at 20") << at.screen();
  EXPECT_TRUE(at.row(22).starts_with(" Kept: 20 'Warm Pad', not saved")) << at.row(22);
  EXPECT_TRUE(at.row(23).starts_with(" kept 88 as program 20 'Warm Pad'")) << at.row(23);
  EXPECT_EQ(at.replayed(), at.session().image());
}

TEST(GridFace, KeepWithoutANameNamesTheProgramAsTheModel) {
  ScreenSession at("k20{Enter}{Enter}");
  // An empty name is left out of the line altogether, and the program is then called "Dark Pad"
  // like the model, not "Dark Pa 84" like the candidate.
  EXPECT_EQ(at.logged(), std::vector<std::string>{"keep 84 20"});
  EXPECT_TRUE(at.row(22).starts_with(" Kept: 20 'Dark Pad', not saved")) << at.row(22);
}

TEST(GridFace, EscapeCancelsAKeepAtEitherField) {
  // The first Esc leaves the program number field. The second comes after 20 has been entered, and
  // so leaves the name field.
  ScreenSession at("k{Esc}k20{Enter}{Esc}");
  ASSERT_FALSE(at.status());
  EXPECT_TRUE(at.logged().empty());
  EXPECT_TRUE(at.row(22).starts_with(" Kept: nothing yet")) << at.row(22);
  EXPECT_EQ(at.text(cell_column(0) + 1, cell_row(0) + 4, 10), "══════════");
}

// A key the grid does not take, or a command the session refuses: said in
// the message rows, nothing logged, nothing changed.
TEST(GridFace, ARefusedKeyIsSaidAndChangesNothing) {
  struct Case {
    const char* keys;
    const char* said;  // the first message row begins with it; "" for none
    std::uint8_t colour;
    int bells;
  };
  // Keys that the screen itself turns down ring the bell, once for each key, so {F2}{Esc} counts
  // two. The refusals of b and of a keep on 90, which lies within 84 to 99, are written in the
  // error colour without a bell. Left on the first candidate rings but says nothing.
  const Case cases[] = {
      {"z", " The key 'z' does nothing here: ? shows the keys.", kGridError, 1},
      {"{F2}{Esc}", " That key does nothing here: ? shows the keys.", kGridError, 2},
      {"n", " Mark the best with 1 to 5, or drop candidates with x: n breeds from the marks.", kGridError, 1},
      {"b", " generation 1 is the first: there is none before it", kGridError, 0},
      {"k90{Enter}{Enter}", " 90 is a candidate's program: keep it outside 84 to 99", kGridError, 0},
      {"{Left}", "", kGridMessage, 1},
      {"o60,x{Enter}", " --note '60,x': 'x' is not a note from 0 to 127", kGridError, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ScreenSession at(c.keys);
    ASSERT_FALSE(at.status());
    // A refused command must stay out of the log, or a replay would meet the refusal again.
    EXPECT_TRUE(at.logged().empty());
    EXPECT_TRUE(at.row(21).starts_with(" Generation 1 ")) << at.row(21);
    EXPECT_EQ(at.machine().bells(), c.bells);
    // For the case without a message only the emptiness of the row is checked; the colour in its
    // table entry is not compared.
    if (*c.said == '\0') {
      EXPECT_EQ(collapsed(at.row(23)), "");
      continue;
    }
    EXPECT_TRUE(at.row(23).starts_with(c.said)) << at.row(23);
    // Column 1 holds the blank that begins each message, so column 2 is its first letter.
    EXPECT_EQ(at.machine().cell(2, 23).attr, c.colour);
  }
}

TEST(GridFace, QuitAsksWhileAKeptProgramIsUnsavedAndAnyOtherKeyGoesBack) {
  ScreenSession asked("k20{Enter}{Enter}q");
  ASSERT_FALSE(asked.status());
  EXPECT_TRUE(asked.row(23).starts_with(" Not saved: program 20 kept; 'save' writes in.syx with it")) << asked.screen();
  EXPECT_TRUE(asked.row(25).starts_with(" q ends now  any other key goes back to the grid")) << asked.row(25);

  // The z has to bring the grid back without ending the session, and the second q then asks anew.
  // Had the z left the question standing, that q would have ended the session and given a status.
  ScreenSession back("k20{Enter}{Enter}qzq");
  ASSERT_FALSE(back.status());
  EXPECT_TRUE(back.row(25).starts_with(" q ends now")) << back.row(25);
  EXPECT_TRUE(back.row(23).starts_with(" Not saved: program 20 kept")) << back.screen();

  ScreenSession ended("k20{Enter}{Enter}qq");
  // An empty optional does not equal 0, so this also proves that the session ended.
  EXPECT_EQ(ended.status(), 0);
  EXPECT_FALSE(ended.out_written());
  EXPECT_TRUE(contains(ended.told(), "Not saved: program 20 kept")) << ended.told();
  // The log gets a single "quit", although q was pressed twice: the first one only asked.
  EXPECT_EQ(ended.logged(), (std::vector<std::string>{"keep 84 20", "quit"}));
}

TEST(GridFace, SaveWritesOutAndQuitThenEndsAtOnce) {
  // Down goes from index 0 to index 4, which is 88. The save leaves nothing unsaved, so a single q
  // is enough to end.
  ScreenSession at("{Down}k20{Enter}Mine{Enter}sq");
  EXPECT_EQ(at.status(), 0);
  EXPECT_TRUE(at.told().empty()) << at.told();
  EXPECT_EQ(at.logged(), (std::vector<std::string>{"keep 88 20 Mine", "save", "quit"}));
  ASSERT_TRUE(at.out_written());
  const std::vector<std::uint8_t> out = at.out();
  Bank saved;
  ASSERT_EQ(unpack_bank(out.data(), saved), UnpackResult::Ok);
  Bank demo;
  make_demo_bank(demo);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved[20]), 4), "Mine");
  // The program next to the kept one must still be the demo bank's, byte for byte: the keep
  // replaced program 20 without spilling into 21.
  EXPECT_TRUE(std::equal(saved[21], saved[21] + kProgramBytes, demo[21]));
}

TEST(GridFace, ASecondSaveAsksForANewFile) {
  // The first s writes the output file, the second finds it used and asks for another name. The
  // script runs out at that question, so only one save is logged.
  ScreenSession at("ss");
  ASSERT_FALSE(at.status());
  EXPECT_TRUE(at.row(24).starts_with(" Save to the new file:")) << at.screen();
  EXPECT_TRUE(at.row(25).starts_with(" Enter takes it  Esc cancels")) << at.row(25);
  EXPECT_EQ(at.logged(), std::vector<std::string>{"save"});
}

TEST(GridFace, ARangeOfMoreRowsThanTheScreenScrollsWithTheCursor) {
  // 70 to 99 are 30 candidates, which take eight rows of four, the last holding two; four rows fit
  // on the screen. End goes to index 29, in the last row and second column, so its cell is drawn
  // at column 21, row 1 + 3 * 5 = 16.
  ScreenSession bottom("{End}", 70, 99);
  EXPECT_TRUE(contains(bottom.row(22), "rows 5-8 of 8")) << bottom.row(22);
  EXPECT_EQ(bottom.text(22, 16, 13), "99 Dark Pa 99") << bottom.screen();
  EXPECT_EQ(bottom.text(21, 16, 1), "╔");

  // Home scrolls back to the first rows, and Down then moves the cursor to the second visible row,
  // row 6, without scrolling.
  ScreenSession top("{End}{Home}{Down}", 70, 99);
  EXPECT_TRUE(contains(top.row(22), "rows 1-4 of 8")) << top.row(22);
  EXPECT_EQ(top.text(2, 1, 13), "70 Dark Pa 70") << top.screen();
  EXPECT_EQ(top.text(1, 6, 1), "╔");
}

TEST(GridFace, TheKeysScreenShowsAndAnyKeyGoesBack) {
  ScreenSession shown("?");
  EXPECT_TRUE(contains(shown.row(1), "The keys of the evolving session")) << shown.screen();
  ScreenSession back("?z");
  EXPECT_EQ(back.text(2, 1, 13), "84 Dark Pa 84") << back.screen();
  // On the grid a z would ring. No bell here means that the key was used up in leaving the keys
  // screen.
  EXPECT_EQ(back.machine().bells(), 0);
}

TEST(GridFace, TheNoteOrChordChangedIsACommentInTheLog) {
  ScreenSession at("o60,64{Enter}");
  // The line begins with '#', like the comment that opens the log, so the change of note is on
  // record without being a command.
  EXPECT_EQ(at.logged(), std::vector<std::string>{"# note 60,64"});
  EXPECT_TRUE(at.row(23).starts_with(" from now on note 60,64 is played")) << at.row(23);
}

}  // namespace
