// An evolving session's command lines: the first bytes choose the settings
// (the range, the model, the strength, the kept genes, script or prompt),
// the rest are command lines, with the face's answers (whole sends or not,
// writes done, refused or failed) drawn from them too. Every bank the
// session offers to send or write must be a dump the load screen takes,
// with IN's header; programs outside the range must be IN's or kept ones;
// the candidates must differ from each other, and those bred from the model,
// unless the session says that the genes left free cannot make them so.
// Sessions from several models, with drops, are among them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (in_image.empty()) make_in();
  if (size < 7) return 0;
  evolve::Settings s;
  s.first = data[0] % kPrograms;
  s.last = std::min(kPrograms - 1, s.first + data[1] % 20);
  s.model = data[2] % kPrograms;
  s.strength = 1 + data[3] % 100;
  s.keep = GeneSet(data[4] | data[5] << 8 | (data[6] & 0x3) << 16);  // any of the 18 genes
  s.script = (data[6] & 0x80) != 0;
  if ((data[6] & 0x40) != 0)  // --models: a few programs from the model on
    for (int k = 0; k <= data[3] % 5; ++k) s.models.push_back((s.model + 7 * k) % kPrograms);
  if (!s.models.empty()) s.model = s.models.front();
  s.seed = data[6];
  s.effort = 0.01;  // the fewest sweeps: the same paths, fuzzed many times faster
  s.in = "in.syx";
  s.out = "out.syx";
  if (!evolve::check(s)) return 0;
  evolve::Session session(s, in_image, in_bank);
  std::set<int> kept;
  std::size_t at = 7;
  auto answer = [&](const evolve::Actions& actions, auto& self) -> bool {
    for (const evolve::Action& action : actions) {
      if (action.kind == evolve::Action::Kind::End) return false;
      const std::uint8_t coin = at < size ? data[at] : 0;
      if (action.kind == evolve::Action::Kind::Send) {
        check_image(action.image);
        if (!self(session.sent(coin % 3 != 0), self)) return false;
      }
      if (action.kind == evolve::Action::Kind::Write) {
        check_image(action.image);
        if (!self(session.written(static_cast<evolve::Written>(coin % 3)), self)) return false;
      }
    }
    return true;
  };
  const evolve::Actions started = session.start();
  bool alike = said_alike(started).value_or(false);
  bool going = answer(started, answer);
  check_bank(session, s, kept, alike);
  while (going && at < size) {
    const std::uint8_t* end = std::find(data + at, data + size, '\n');
    const std::string_view line(reinterpret_cast<const char*>(data + at),
                                static_cast<std::size_t>(end - (data + at)));
    at = static_cast<std::size_t>(end - data) + 1;
    const evolve::Actions actions = session.command(line);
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
