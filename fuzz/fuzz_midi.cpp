// MIDI bytes: any bytes as they come from a port (a pipe that closes after
// them), received as the receive command receives them, then checked as
// the load screen checks a file. The message kept, the way the wait ended
// and the check's outcome must be what the bytes call for, and the kept
// bytes never more than the framer holds.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/common.h"
#include "midi/framing.h"
#include "midi/transfer.h"
#include "timbrale/dumpfile.h"

namespace {

// The framer holds as much as receive gives it: a dump file's buffer.
constexpr std::int32_t kCapacity = kBufferBytes;

struct Expected {
  midi::Received received = midi::Received::PortFailed;
  std::vector<std::uint8_t> kept;
};

// What the bytes call for: from the first 0xF0, every byte but the
// real-time ones, to the first 0xF7; ended before it by any other status
// byte; cut at the capacity; the end of the bytes before that is the port
// closing.
FUZZ_ORACLE Expected frame(const std::uint8_t* data, std::size_t size) {
  Expected expected;
  bool inside = false;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = data[i];
    if (!inside && byte != 0xF0) continue;
    if (byte >= 0xF8) continue;
    if (inside && byte >= 0x80 && byte != 0xF7) {
      expected.received = midi::Received::Cut;
      return expected;
    }
    inside = true;
    if (expected.kept.size() == static_cast<std::size_t>(kCapacity)) {
      expected.received = midi::Received::TooLong;
      return expected;
    }
    expected.kept.push_back(byte);
    if (byte == 0xF7) {
      expected.received = midi::Received::Message;
      return expected;
    }
  }
  return expected;
}

FUZZ_ORACLE LoadOutcome judge(const std::vector<std::uint8_t>& kept) {
  if (kept.size() != static_cast<std::size_t>(kDumpBytes)) return LoadOutcome::WrongLength;
  for (int i = kHeaderBytes; i < kSentinelOffset; ++i)
    if ((kept[static_cast<std::size_t>(i)] & 0x80) != 0) return LoadOutcome::EightBitData;
  if (kept[kSentinelOffset] != kSentinel) return LoadOutcome::NoSentinel;
  return LoadOutcome::Loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return 0;
  // The bytes go into the pipe whole before the receive starts: as many as
  // it holds.
  fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
  const int capacity = fcntl(ends[1], F_GETPIPE_SZ);
  if (capacity > 0) size = std::min(size, static_cast<std::size_t>(capacity));
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(ends[1], data + written, size - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(ends[1]);
  FUZZ_CHECK(written == size, "the pipe took " + std::to_string(written) + " of " + std::to_string(size));

  midi::FdStream port(ends[0]);
  midi::Framer framer(kCapacity);
  std::int32_t last = 0;
  midi::Receiver receiver(port, {std::chrono::milliseconds(1000), std::chrono::milliseconds(10000)});
  const midi::Received received =
      receiver.next(framer, midi::Clock::now() + std::chrono::milliseconds(1000), -1, [&](std::int32_t done) {
        FUZZ_CHECK(done > last && done <= kCapacity, "progress " + std::to_string(done));
        last = done;
      });

  const Expected expected = frame(data, size);
  FUZZ_CHECK(received == expected.received, "received " + std::to_string(static_cast<int>(received)) +
                                                ", expected " +
                                                std::to_string(static_cast<int>(expected.received)));
  const std::vector<std::uint8_t> kept(framer.data(), framer.data() + framer.count());
  FUZZ_CHECK(kept == expected.kept, "kept " + std::to_string(kept.size()) + " bytes, expected " +
                                        std::to_string(expected.kept.size()));
  if (received == midi::Received::Message || received == midi::Received::TooLong) {
    Bank bank;
    const LoadOutcome checked = check_dump(framer.data(), framer.count(), bank);
    FUZZ_CHECK(checked == judge(kept), std::string("checked as ") + outcome_text(checked));
  }
  return 0;
}
