// An evolving session's command lines: the first bytes choose the settings,
// each choice its own byte (the range, up to every program; the model, or
// several with --models; the strength; the kept genes; the seed; script or
// prompt, offline, numbered names; the programs --draw-from draws from),
// the command lines follow, and the face's answers (whole sends and plays
// or not, writes done, refused or failed) are taken from the input's end
// backward, so that no byte decides two things. Every bank the session
// offers to send or write must be a dump the load screen takes, with IN's
// header; programs outside the range must be IN's or kept ones; the
// candidates must differ from each other, and those bred from the model,
// unless the session says that the genes left free cannot make them so; an
// offline session sends and plays nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "evolve/session.h"
#include "fuzz/check.h"
#include "timbrale/dumpfile.h"

namespace {

Bank in_bank;
evolve::Image in_image;

void make_in() {
  for (int p = 0; p < kPrograms; ++p) {
    for (int b = 0; b < kProgramBytes; ++b)
      in_bank[p][b] = static_cast<std::int8_t>((p * 131 + b * 7 + 3) & 0x7F);
    in_bank[p][11] = static_cast<std::int8_t>((p * 7) % 40);  // some types outside the table
    in_bank[p][12] = static_cast<std::int8_t>((p * 5 + 1) % 33);
  }
  in_image.assign(kDumpBytes, 0);
  const std::uint8_t header[kHeaderBytes] = {0xF0, 0x42, 0x30, 0x19, 0x4C, 0x00};
  std::memcpy(in_image.data(), header, kHeaderBytes);
  pack_bank(in_bank, in_image.data());
  in_image[kSentinelOffset] = kSentinel;
}

FUZZ_ORACLE void check_image(const evolve::Image& image) {
  FUZZ_CHECK(image.size() == static_cast<std::size_t>(kDumpBytes), std::to_string(image.size()));
  FUZZ_CHECK(std::equal(image.begin(), image.begin() + kHeaderBytes, in_image.begin()), "the header changed");
  Bank bank;
  FUZZ_CHECK(check_dump(image.data(), kDumpBytes, bank) == LoadOutcome::Loaded,
             "not a dump the load screen takes");
}

// Whether the generation shown by these actions was said to hold candidates
// that do not all differ; nothing when they show none.
std::optional<bool> said_alike(const evolve::Actions& actions) {
  std::optional<bool> said;
  for (const evolve::Action& action : actions) {
    if (action.kind == evolve::Action::Kind::Say && action.text.starts_with("generation ") && !said) said = false;
    if (action.kind == evolve::Action::Kind::Warn && action.text.starts_with("Not all candidates differ"))
      said = true;
  }
  return said;
}

FUZZ_ORACLE void check_bank(const evolve::Session& session, const evolve::Settings& s,
                            const std::set<int>& kept, bool alike) {
  const Bank& bank = session.bank();
  for (int p = 0; p < kPrograms; ++p) {
    if ((p >= s.first && p <= s.last) || kept.contains(p)) continue;
    FUZZ_CHECK(std::memcmp(bank[p], in_bank[p], kProgramBytes) == 0,
               "program " + std::to_string(p) + " changed");
  }
  for (int p = s.first; p <= s.last; ++p) {
    // The best so far is a program heard before, unchanged, and --models
    // puts the models themselves in generation 1: either may be the model.
    const evolve::Origin::Kind kind = session.origins()[static_cast<std::size_t>(p - s.first)].kind;
    const bool bred = kind != evolve::Origin::Kind::Best && kind != evolve::Origin::Kind::Model;
    if (alike) continue;  // said so: the genes left free cannot make them all differ
    // By sound: each candidate is named for its slot.
    const std::size_t sound = kProgramBytes - kNameBytes;
    FUZZ_CHECK(!bred || std::memcmp(bank[p] + kNameBytes, in_bank[s.model] + kNameBytes, sound) != 0,
               std::to_string(p) + " is the model");
    for (int q = s.first; q < p; ++q)
      FUZZ_CHECK(std::memcmp(bank[p] + kNameBytes, bank[q] + kNameBytes, sound) != 0,
                 std::to_string(q) + " and " + std::to_string(p) + " are the same");
  }
}

// The slot a recorded "keep N AT [NAME]" kept its program in: AT, the third
// word (a name after it may hold blanks and digits).
int kept_slot(const std::string& record) {
  const std::size_t n = record.find(' ') + 1;
  const std::size_t at = record.find(' ', n) + 1;
  return std::atoi(record.c_str() + at);
}

// The settings' bytes, one a choice.
enum SettingByte : std::size_t {
  kFirst,
  kSpan,  // the candidates: up to the whole bank
  kModel,
  kStrength,
  kKeepLow,  // the 18 bits of the kept genes
  kKeepMid,
  kKeepHigh,
  kSeed,
  kFlags,
  kModelCount,  // --models: how many, from the model on, this far apart
  kModelStep,
  kSourceFirst,  // --draw-from: the first, how many, this far apart
  kSourceCount,
  kSourceStep,
  kSettingBytes
};

enum Flag : std::uint8_t { kScript = 1, kOffline = 2, kUnnumbered = 4, kModels = 8, kDrawFrom = 16 };

// count programs from first on, step apart (wrapping past 99), ascending
// and each once, as a set of programs names them.
std::vector<int> programs_from(int first, int count, int step) {
  std::set<int> programs;
  for (int k = 0; k < count; ++k) programs.insert((first + k * step) % kPrograms);
  return {programs.begin(), programs.end()};
}

// --models as the command line makes it: a program that sounds as an
// earlier one is left out, and the first is the model.
std::vector<int> models_from(const std::uint8_t* data) {
  std::vector<int> models;
  for (int p : programs_from(data[kModel] % kPrograms, 1 + data[kModelCount] % 5, 1 + data[kModelStep] % 99)) {
    const bool heard = std::any_of(models.begin(), models.end(), [&](int earlier) {
      return std::memcmp(in_bank[p] + kNameBytes, in_bank[earlier] + kNameBytes, kProgramBytes - kNameBytes) == 0;
    });
    if (!heard) models.push_back(p);
  }
  return models;
}

evolve::Settings settings_from(const std::uint8_t* data) {
  evolve::Settings s;
  s.first = data[kFirst] % kPrograms;
  s.last = std::min(kPrograms - 1, s.first + data[kSpan] % kPrograms);
  s.model = data[kModel] % kPrograms;
  s.strength = 1 + data[kStrength] % 100;
  s.keep = GeneSet(data[kKeepLow] | data[kKeepMid] << 8 | (data[kKeepHigh] & 0x3) << 16);
  s.seed = data[kSeed];
  const std::uint8_t flags = data[kFlags];
  s.script = (flags & kScript) != 0;
  s.offline = (flags & kOffline) != 0;
  s.numbered = (flags & kUnnumbered) == 0;
  if ((flags & kModels) != 0) {
    s.models = models_from(data);
    s.model = s.models.front();
  }
  if ((flags & kDrawFrom) != 0)
    for (int p : programs_from(data[kSourceFirst] % kPrograms, 1 + data[kSourceCount] % 8,
                               1 + data[kSourceStep] % 99))
      s.sources.push_back(copy_of(in_bank[p]));
  s.effort = 0.01;  // the fewest sweeps: the same paths, fuzzed many times faster
  s.in = "in.syx";
  s.out = "out.syx";
  return s;
}

// The bytes after the settings: command lines from the front, the face's
// answers from the back, until they meet.
class Rest {
 public:
  Rest(const std::uint8_t* data, std::size_t size) : data_(data), front_(kSettingBytes), back_(size) {}
  bool more_lines() const { return front_ < back_; }
  std::string_view line() {
    const std::uint8_t* end = std::find(data_ + front_, data_ + back_, '\n');
    const std::string_view text(reinterpret_cast<const char*>(data_ + front_),
                                static_cast<std::size_t>(end - (data_ + front_)));
    front_ = std::min(back_, static_cast<std::size_t>(end - data_) + 1);
    return text;
  }
  // 0 (a whole send or play, a write done), 1 (whole, the file exists) or
  // 2 (cut short, the write failed); 0 once the bytes are used up.
  int answer() { return front_ < back_ ? data_[--back_] % 3 : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t front_;
  std::size_t back_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (in_image.empty()) make_in();
  if (size < kSettingBytes) return 0;
  const evolve::Settings s = settings_from(data);
  if (!evolve::check(s)) return 0;
  evolve::Session session(s, in_image, in_bank);
  std::set<int> kept;
  Rest rest(data, size);
  auto answer = [&](const evolve::Actions& actions, auto& self) -> bool {
    for (const evolve::Action& action : actions) {
      if (action.kind == evolve::Action::Kind::End) return false;
      if (action.kind == evolve::Action::Kind::Send || action.kind == evolve::Action::Kind::Play)
        FUZZ_CHECK(!s.offline, "an offline session sends or plays");
      if (action.kind == evolve::Action::Kind::Send) {
        check_image(action.image);
        if (!self(session.sent(rest.answer() != 2), self)) return false;
      }
      if (action.kind == evolve::Action::Kind::Play) {
        FUZZ_CHECK(action.program >= 0 && action.program < kPrograms, std::to_string(action.program));
        if (!self(session.played(rest.answer() != 2), self)) return false;
      }
      if (action.kind == evolve::Action::Kind::Write) {
        check_image(action.image);
        if (!self(session.written(static_cast<evolve::Written>(rest.answer())), self)) return false;
      }
    }
    return true;
  };
  const evolve::Actions started = session.start();
  bool alike = said_alike(started).value_or(false);
  bool going = answer(started, answer);
  check_bank(session, s, kept, alike);
  while (going && rest.more_lines()) {
    const evolve::Actions actions = session.command(rest.line());
    for (const evolve::Action& action : actions)
      if (action.kind == evolve::Action::Kind::Record && action.text.starts_with("keep "))
        kept.insert(kept_slot(action.text));
    alike = said_alike(actions).value_or(alike);
    going = answer(actions, answer);
    check_bank(session, s, kept, alike);
  }
  going = going && answer(session.finish(), answer);
  return 0;
}
