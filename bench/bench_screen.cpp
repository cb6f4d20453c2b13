// A key's answer at the evolving session's screen beside the menus' own:
// from the key handed out to the next key wait, on the headless machine
// (the screen drawn into video memory; the terminal's own work, which is
// the same for both, is in `make bench-tty`). Reported per key.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "cli/evolve_options.h"
#include "cli/session_log.h"
#include "evolve/session.h"
#include "evolve_screen/grid_face.h"
#include "mylib/menu.h"
#include "platform/pc.h"
#include "toolkit/toolkit.h"
#include "tools/demo_bank.h"

namespace {

using platform::Key;

constexpr int kKeys = 256;  // a run of keys, handed out one a wait

// Keys handed out from a queue that is filled again for each run; a wait
// on an empty queue ends the run.
class KeyQueue final : public platform::Backend {
 public:
  Key wait_key(const platform::Pc&) override {
    if (keys_.empty()) throw platform::KeysExhausted();
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void fill(const std::vector<Key>& keys) { keys_.assign(keys.begin(), keys.end()); }

 private:
  std::deque<Key> keys_;
};

std::vector<Key> alternating(Key a, Key b) {
  std::vector<Key> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back(i % 2 == 0 ? a : b);
  return keys;
}

void per_key(benchmark::State& state) {
  state.counters["per_key"] =
      benchmark::Counter(kKeys, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The main menu: Down and Up move the highlight.
void BM_MenuHighlightMove(benchmark::State& state) {
  reset_toolkit_settings();
  auto queue = std::make_unique<KeyQueue>();
  KeyQueue& keys = *queue;
  platform::ScopedPc machine(std::move(queue));
  set_menu_directories({TIMBRALE_DATA_DIR});
  if (dispmenu(1, "TIMBRALE") == kMenuFileMissing) {
    state.SkipWithError("no menu-definition file");
    return;
  }
  const std::vector<Key> moves =
      alternating(platform::extended(platform::scan::Down), platform::extended(platform::scan::Up));
  for (auto _ : state) {
    keys.fill(moves);
    try {
      dispmenu(0, "tmbrmain");
    } catch (const platform::KeysExhausted&) {
    }
  }
  per_key(state);
  reset_menu_engine();
}
BENCHMARK(BM_MenuHighlightMove);

// The evolving session's screen on the demo bank, offline, sixteen
// candidates: each key redraws it.
void grid_keys(benchmark::State& state, const std::vector<Key>& run) {
  reset_toolkit_settings();
  evolve::Settings settings;
  settings.model = 3;
  settings.seed = 11;
  settings.offline = true;
  settings.in = "in.syx";
  settings.out = "/nonexistent/out.syx";
  Bank bank;
  make_demo_bank(bank);
  const std::vector<std::uint8_t> made = make_demo_image();
  evolve::Session session(settings, evolve::Image(made.begin(), made.end()), bank);
  cli::SessionLog log;  // none: nothing is recorded
  KeyQueue* keys = nullptr;
  const auto screen = [&keys](int, std::string&) -> std::unique_ptr<platform::Backend> {
    auto queue = std::make_unique<KeyQueue>();
    keys = queue.get();
    return queue;
  };
  Result<std::unique_ptr<evolve_screen::GridFace>> face =
      evolve_screen::GridFace::open(cli::EvolveOptions{}, log, screen, -1);
  if (!face) {
    state.SkipWithError(face.error().c_str());
    return;
  }
  (*face)->run(session, session.start());
  for (auto _ : state) {
    keys->fill(run);
    try {
      (*face)->read_commands(session);
    } catch (const platform::KeysExhausted&) {
    }
  }
  per_key(state);
}

// Right and Left move the cursor.
void BM_GridCursorMove(benchmark::State& state) {
  grid_keys(state, alternating(platform::extended(platform::scan::Right), platform::extended(platform::scan::Left)));
}
BENCHMARK(BM_GridCursorMove);

// 1 marks the candidate best, and unmarks it again.
void BM_GridRankMark(benchmark::State& state) {
  grid_keys(state, alternating(platform::ordinary('1'), platform::ordinary('1')));
}
BENCHMARK(BM_GridRankMark);

}  // namespace
