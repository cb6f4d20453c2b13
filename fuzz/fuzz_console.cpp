// The console's ANSI driver: any bytes written to standard output, as
// everything the program prints goes through it. The same bytes are
// written to two machines, in one write and in writes of uneven sizes (an
// escape sequence cut anywhere); both must end with the same screen,
// cursor, colours and bells. The cursor stays on the screen after every
// write, and the output kept for readers is the tail of what was written.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "platform/headless.h"

namespace {

bool cursor_on_screen(const platform::Pc& pc) {
  return pc.cursor_column() >= 1 && pc.cursor_column() <= platform::kColumns && pc.cursor_row() >= 1 &&
         pc.cursor_row() <= platform::kRows;
}

std::string where(const platform::Pc& pc) {
  return std::to_string(pc.cursor_column()) + "," + std::to_string(pc.cursor_row());
}

FUZZ_ORACLE void check_same(const platform::Pc& whole, const platform::Pc& pieces) {
  FUZZ_CHECK(whole.video() == pieces.video(), "the screens differ");
  FUZZ_CHECK(whole.cursor_column() == pieces.cursor_column() && whole.cursor_row() == pieces.cursor_row(),
             "cursor at " + where(whole) + " after one write, at " + where(pieces) + " after pieces");
  FUZZ_CHECK(whole.console_attribute() == pieces.console_attribute(), "the colours differ");
  FUZZ_CHECK(whole.bells() == pieces.bells(), "the bells differ");
  FUZZ_CHECK(whole.stdout_bytes() == pieces.stdout_bytes(), "the kept output differs");
}

FUZZ_ORACLE void check_kept(const platform::Pc& pc, std::string_view written) {
  const std::string& kept = pc.stdout_bytes();
  FUZZ_CHECK(kept.size() <= 2 * platform::kStdoutKept, "kept " + std::to_string(kept.size()) + " bytes");
  FUZZ_CHECK(kept.size() >= std::min(written.size(), platform::kStdoutKept), "kept too little");
  FUZZ_CHECK(written.substr(written.size() - kept.size()) == kept, "the kept output is not the last written");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  platform::HeadlessPc whole;
  whole->write_stdout(bytes);
  FUZZ_CHECK(cursor_on_screen(*whole), "cursor off the screen at " + where(*whole));
  check_kept(*whole, bytes);

  platform::HeadlessPc pieces;
  std::size_t at = 0;
  for (std::size_t step = 1; at < bytes.size(); step = step % 5 + 1) {
    pieces->write_stdout(bytes.substr(at, step));
    at += step;
    FUZZ_CHECK(cursor_on_screen(*pieces), "cursor off the screen at " + where(*pieces));
  }
  check_same(*whole, *pieces);
  return 0;
}
