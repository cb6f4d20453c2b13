// Receiving and sending over a byte stream: a pipe stands for the port.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "midi/stream.h"
#include "midi/transfer.h"
#include "tests/timbrale/dump_fixtures.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The framer holds as much as receive gives it: a dump file's buffer.
constexpr std::int32_t kCapacity = kBufferBytes;

// A pipe; the ends are closed when it goes unless taken.
struct Pipe {
  // -1 marks an end this pipe no longer owns.
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    read_end = ends[0];
    write_end = ends[1];
  }
  ~Pipe() {
    if (read_end >= 0) close(read_end);
    if (write_end >= 0) close(write_end);
  }
  // Hands the descriptor over, usually to an FdStream that closes it. The -1 left behind keeps the
  // destructor from closing it a second time, when the number may already belong to another file.
  int take_read() { return std::exchange(read_end, -1); }
  int take_write() { return std::exchange(write_end, -1); }
  // Once the last write end is closed, the reader gets end of file after the bytes still in the
  // pipe.
  void close_write() { close(take_write()); }
};

// A write may take only part of the bytes, so the rest is offered again. A failed write leaves
// this function only, not the test that called it.
void write_bytes(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(n, 0);
    done += static_cast<std::size_t>(n);
  }
}

Bytes valid_dump() {
  Bank bank;
  dump_testing::fill_bank(bank, 2);
  return dump_testing::image_of(bank);
}

// The dump as an instrument and a busy cable may deliver it: other bytes
// first, then pieces of a few bytes with clock and active-sensing bytes
// between them.
std::vector<Bytes> dump_in_pieces(const Bytes& dump) {
  // A note on, active sensing, a note off, a stray end byte and a data byte. None is 0xF0, so the
  // framer must keep none of them.
  std::vector<Bytes> pieces = {{0x90, 0x3C, 0x40, 0xFE, 0x80, 0x3C, 0x00, 0xF7, 0x12}};
  for (std::size_t at = 0; at < dump.size(); at += 7) {
    Bytes piece(dump.begin() + static_cast<long>(at),
                dump.begin() + static_cast<long>(std::min(at + 7, dump.size())));
    // The real-time byte goes in at half the piece's size, which is always before its last byte,
    // so none follows the dump's end byte. The step of 7 is odd, so the kinds alternate: 0xFE at
    // 0, 0xF8 at 7, 0xFE at 14.
    piece.insert(piece.begin() + static_cast<long>(piece.size() / 2), at % 2 ? 0xF8 : 0xFE);
    pieces.push_back(piece);
  }
  return pieces;
}

// The wait for a message to begin, and the limits inside it.
struct Limits {
  std::chrono::milliseconds begin;
  midi::ReceiveLimits inside;
};
// The silence limit of 300 ms is far below the 2000 ms allowed for the beginning, so the time
// taken tells which of them ended a wait.
const Limits kShortLimits{2000ms, {300ms, 5000ms}};

// One message from a port, as a receive waits for its first.
midi::Received receive_message(midi::Stream& port, midi::Framer& framer, const Limits& limits, int stop_fd,
                               const midi::Progress& progress) {
  // The receiver lives for one call, and bytes it read past the message go with it. A test that
  // wants the next message too keeps a Receiver of its own.
  midi::Receiver receiver(port, limits.inside);
  return receiver.next(framer, Clock::now() + limits.begin, stop_fd, progress);
}

Bytes kept(const midi::Framer& framer) {
  return Bytes(framer.data(), framer.data() + framer.count());
}

TEST(Receive, KeepsTheDumpFromPiecesWithRealTimeBytesBetweenThem) {
  const Bytes dump = valid_dump();
  Pipe pipe;
  midi::FdStream port(pipe.take_read());
  // The thread borrows the write end, which stays with the pipe. It must therefore be joined
  // before the pipe goes.
  std::thread instrument([&, fd = pipe.write_end] {
    for (const Bytes& piece : dump_in_pieces(dump)) write_bytes(fd, piece);
  });
  midi::Framer framer(kCapacity);
  std::vector<std::int32_t> progress;
  const midi::Received received =
      receive_message(port, framer, kShortLimits, -1, [&](std::int32_t done) { progress.push_back(done); });
  // Joined before the checks: an ASSERT that returned with the thread still joinable would end the
  // whole program.
  instrument.join();
  EXPECT_EQ(received, midi::Received::Message);
  EXPECT_EQ(kept(framer), dump);
  ASSERT_FALSE(progress.empty());
  // Progress may repeat a count but never goes back, and its last report covers the whole dump.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), kDumpBytes);
}

TEST(Receive, ASilenceInsideTheMessageEndsItAsIncomplete) {
  const Bytes dump = valid_dump();
  Pipe pipe;
  midi::FdStream port(pipe.take_read());
  // The write end stays open, so the receiver sees silence here and not the end of the stream.
  write_bytes(pipe.write_end, Bytes(dump.begin(), dump.begin() + 5000));
  midi::Framer framer(kCapacity);
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(receive_message(port, framer, kShortLimits, -1, {}), midi::Received::Silent);
  EXPECT_LT(Clock::now() - start, kShortLimits.begin);  // the silence limit ended it
  // What had arrived stays in the framer after a failed receive.
  EXPECT_EQ(framer.count(), 5000);
}

TEST(Receive, RealTimeBytesDoNotKeepAMessageAlive) {
  Pipe pipe;
  midi::FdStream port(pipe.take_read());
  std::thread sensing([fd = pipe.write_end] {
    write_bytes(fd, {0xF0, 0x42, 0x30});
    // Ten bytes 60 ms apart go on for about 600 ms, twice the silence limit, with each gap well
    // inside it.
    for (int i = 0; i < 10; ++i) {
      write_bytes(fd, {0xFE});
      std::this_thread::sleep_for(60ms);
    }
  });
  midi::Framer framer(kCapacity);
  EXPECT_EQ(receive_message(port, framer, kShortLimits, -1, {}), midi::Received::Silent);
  sensing.join();
  EXPECT_EQ(kept(framer), (Bytes{0xF0, 0x42, 0x30}));
}

TEST(Receive, NoStartWithinTheFirstByteLimitIsNoMessage) {
  Pipe pipe;
  midi::FdStream port(pipe.take_read());
  // Active sensing and stray notes, but no message, do not extend the wait.
  std::thread sensing([fd = pipe.write_end] {
    // Eight rounds of 50 ms last about 400 ms, longer than the 300 ms allowed for a beginning. The
    // silence limit is set to 2000 ms so that it cannot be what ends the wait.
    for (int i = 0; i < 8; ++i) {
      write_bytes(fd, {0xFE, 0x90, 0x3C, 0x40});
      std::this_thread::sleep_for(50ms);
    }
  });
  midi::Framer framer(kCapacity);
  EXPECT_EQ(receive_message(port, framer, {300ms, {2000ms, 5000ms}}, -1, {}), midi::Received::NoMessage);
  sensing.join();
  EXPECT_FALSE(framer.started());
}

TEST(Receive, AStreamWithoutAnEndIsCutAtTheCapacity) {
  Pipe pipe;
  midi::FdStream port(pipe.take_read());
  Bytes lots(20000, 0x11);  // fits in the pipe
  lots[0] = 0xF0;
  // Written whole before anything reads, so no thread is needed. There is no 0xF7 in it, and only
  // the capacity can end the message.
  write_bytes(pipe.write_end, lots);
  midi::Framer framer(kCapacity);
  EXPECT_EQ(receive_message(port, framer, kShortLimits, -1, {}), midi::Received::TooLong);
  EXPECT_EQ(framer.count(), kCapacity);
}

TEST(Receive, APortClosedAtTheOtherEndFails) {
  Pipe pipe;
  midi::FdStream port(pipe.take_read());
  write_bytes(pipe.write_end, {0xF0, 0x42});
  // The two bytes are still delivered; the end of the stream comes after them, inside the message.
  pipe.close_write();
  midi::Framer framer(kCapacity);
  EXPECT_EQ(receive_message(port, framer, kShortLimits, -1, {}), midi::Received::PortFailed);
}

TEST(Receive, AStopEndsTheWaitAtOnce) {
  Pipe pipe;
  Pipe stop;
  midi::FdStream port(pipe.take_read());
  // Any byte makes the stop descriptor readable. The other receive tests pass -1 to go without
  // one.
  std::thread user([fd = stop.write_end] {
    std::this_thread::sleep_for(100ms);
    write_bytes(fd, {1});
  });
  midi::Framer framer(kCapacity);
  const Clock::time_point start = Clock::now();
  // Every limit is 10 seconds, so an earlier return can only come from the stop.
  EXPECT_EQ(receive_message(port, framer, {10000ms, {10000ms, 10000ms}}, stop.read_end, {}),
            midi::Received::Stopped);
  EXPECT_LT(Clock::now() - start, 10000ms);
  user.join();
}

// Bytes read past the end of one message are the next one's: a message
// cut by a status byte, and the whole one after it, from one write.
TEST(Receive, KeepsWhatCameAfterAMessageForTheNext) {
  Pipe pipe;
  midi::FdStream port(pipe.take_read());
  // One read may fetch all ten bytes, so the receiver has to hold what follows each message. 0x90
  // cuts the first and is reported by cut_by() without being kept; 0x3C lies outside any message
  // and is skipped. Two whole messages of three bytes follow.
  write_bytes(pipe.write_end, {0xF0, 0x01, 0x90, 0x3C, 0xF0, 0x02, 0xF7, 0xF0, 0x03, 0xF7});
  midi::Receiver receiver(port, kShortLimits.inside);
  midi::Framer framer(kCapacity);
  // One deadline serves all three calls; it is a point in time, not a wait that starts anew.
  const Clock::time_point begin_by = Clock::now() + kShortLimits.begin;
  EXPECT_EQ(receiver.next(framer, begin_by, -1, {}), midi::Received::Cut);
  EXPECT_EQ(kept(framer), (Bytes{0xF0, 0x01}));
  EXPECT_EQ(receiver.cut_by(), 0x90);
  EXPECT_EQ(receiver.next(framer, begin_by, -1, {}), midi::Received::Message);
  EXPECT_EQ(kept(framer), (Bytes{0xF0, 0x02, 0xF7}));
  EXPECT_EQ(receiver.next(framer, begin_by, -1, {}), midi::Received::Message);
  EXPECT_EQ(kept(framer), (Bytes{0xF0, 0x03, 0xF7}));
}

// Bytes that never stop do not hold the wait for a message past its
// deadline, nor do messages that keep beginning after it.
TEST(Receive, AFloodEndsTheWaitOnTime) {
  // 0x00 never begins a message, so a single call runs to the deadline. With 0xF0 each byte begins
  // a message and cuts the one before, so calls keep returning Cut and the loop has to come to its
  // end through the deadline.
  for (const std::uint8_t byte : {0x00, 0xF0}) {
    SCOPED_TRACE(static_cast<int>(byte));
    Pipe pipe;
    midi::FdStream port(pipe.take_read());
    std::atomic<bool> done{false};
    std::thread flood([&, fd = pipe.write_end] {
      // No larger than what a pipe takes at once when poll reports room, so the write does not
      // block after the reader has stopped.
      const Bytes block(4096, byte);
      while (!done) {
        pollfd ready{fd, POLLOUT, 0};
        // The 20 ms timeout lets the thread look at done again while the pipe is full; waiting
        // without a limit would hang the join.
        if (poll(&ready, 1, 20) > 0) static_cast<void>(write(fd, block.data(), block.size()));
      }
    });
    midi::Receiver receiver(port, kShortLimits.inside);
    midi::Framer framer(kCapacity);
    const Clock::time_point start = Clock::now();
    // Starts as Cut so that the loop runs at least once. Each round passes the same deadline,
    // start + 200 ms.
    midi::Received received = midi::Received::Cut;
    while (received == midi::Received::Cut) received = receiver.next(framer, start + 200ms, -1, {});
    const auto took = Clock::now() - start;
    done = true;
    flood.join();
    EXPECT_EQ(received, midi::Received::NoMessage);
    EXPECT_LT(took, 2000ms);
  }
}

// Everything that arrives at fd until it closes.
Bytes read_all(int fd) {
  Bytes all;
  std::uint8_t chunk[4096];
  // Ends when read returns 0, which needs every write end closed, or on an error.
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) all.insert(all.end(), chunk, chunk + n);
  return all;
}

TEST(Send, SendsEveryByteNoFasterThanThePace) {
  const Bytes dump = valid_dump();
  Pipe pipe;
  Bytes arrived;
  // Reads while the message is sent, so a full pipe does not hold up the sender and the time
  // measured is that of the pace.
  std::thread instrument([&, fd = pipe.read_end] { arrived = read_all(fd); });
  std::int32_t last_progress = 0;
  // Bytes per second, then how long the port may take nothing before the send gives up.
  const midi::SendSettings settings{20000, 3000ms};
  const Clock::time_point start = Clock::now();
  midi::Sent sent;
  {
    // The port lives in this block so that its write end closes at the brace. Otherwise read_all
    // would never return and the join would hang.
    midi::FdStream port(pipe.take_write());
    sent = midi::send_message(port, dump.data(), static_cast<std::int32_t>(dump.size()), settings, -1,
                              [&](std::int32_t done) { last_progress = done; })
               .outcome;
  }
  const auto took = std::chrono::duration<double>(Clock::now() - start).count();
  instrument.join();
  EXPECT_EQ(sent, midi::Sent::Done);
  EXPECT_EQ(arrived, dump);
  EXPECT_EQ(last_progress, kDumpBytes);
  // At 20000 bytes per second, 10000 bytes would need 0.5 s, and at least 0.45 s is asked for. The
  // tenth off allows for a start that is not held back.
  EXPECT_GE(took, 0.9 * static_cast<double>(dump.size()) / settings.pace);
}

TEST(Send, APortThatTakesNothingStalls) {
  const Bytes dump = valid_dump();
  Pipe pipe;
  // A pipe this small fills long before the dump is through, as nothing reads from it. fcntl
  // returns the size actually set, hence the check for more than 0.
  ASSERT_GT(fcntl(pipe.write_end, F_SETPIPE_SZ, 4096), 0);
  midi::FdStream port(pipe.take_write());
  const midi::SendReport report = midi::send_message(port, dump.data(), kDumpBytes, {100000, 200ms}, -1, {});
  EXPECT_EQ(report.outcome, midi::Sent::Stalled);
  // What it says is what the pipe holds: the bytes taken, and the end byte
  // when there was room for it.
  Bytes held(8192);
  const ssize_t n = read(pipe.read_end, held.data(), held.size());
  ASSERT_GT(n, 0);
  held.resize(static_cast<std::size_t>(n));
  // With 4095 bytes reported as sent and the message ended, the pipe would hold 4096. The end byte
  // is not counted in sent.
  ASSERT_EQ(held.size(), static_cast<std::size_t>(report.sent) + (report.ended ? 1 : 0));
  EXPECT_TRUE(std::equal(held.begin(), held.begin() + report.sent, dump.begin()));
  if (report.ended) {
    EXPECT_EQ(held.back(), 0xF7);
  }
}

TEST(Send, AStopEndsTheMessageBegun) {
  const Bytes dump = valid_dump();
  Pipe pipe;
  Pipe stop;
  Bytes arrived;
  std::thread instrument([&, fd = pipe.read_end] { arrived = read_all(fd); });
  // At 3125 bytes per second, 200 ms lets through about 625 bytes, so the stop falls well inside
  // the dump.
  std::thread user([fd = stop.write_end] {
    std::this_thread::sleep_for(200ms);
    write_bytes(fd, {1});
  });
  midi::Sent sent;
  {
    midi::FdStream port(pipe.take_write());
    sent = midi::send_message(port, dump.data(), kDumpBytes, {3125, 3000ms}, stop.read_end, {}).outcome;
  }
  user.join();
  instrument.join();
  EXPECT_EQ(sent, midi::Sent::Stopped);
  // At least one byte of the dump and the end byte; the range below also needs the arrived bytes
  // not to be empty.
  ASSERT_GE(arrived.size(), 2u);
  EXPECT_LT(arrived.size(), dump.size());
  // All but the last byte are the dump's own beginning. The last is the 0xF7 the sender adds to
  // close the message it broke off.
  EXPECT_TRUE(std::equal(arrived.begin(), arrived.end() - 1, dump.begin()));
  EXPECT_EQ(arrived.back(), 0xF7);
}

}  // namespace

// A send the port takes no byte of leaves the wire as it found it: outside
// a message, or inside the one an earlier send left open, which a stop
// ends with an 0xF7 and a stall cannot. What the pipe holds is what it says.
TEST(Send, NothingSentEndsOnlyAMessageAnEarlierSendLeftOpen) {
  struct Case {
    const char* what;
    bool full;       // the pipe takes nothing (a stall), or the stop comes first
    bool left_open;  // an earlier send left its message open
    bool ended;
    Bytes held;      // what the pipe holds past its filling
  };
  const Case cases[] = {
      {"stall", true, false, true, {}},
      {"stall after an open message", true, true, false, {}},
      {"stop", false, false, true, {}},
      {"stop after an open message", false, true, true, {0xF7}},
  };
  const Bytes dump = valid_dump();
  for (const Case& c : cases) {
    Pipe pipe;
    Pipe stop;
    ASSERT_GT(fcntl(pipe.write_end, F_SETPIPE_SZ, 4096), 0);
    ASSERT_EQ(fcntl(pipe.write_end, F_SETFL, O_NONBLOCK), 0);
    std::size_t filled = 0;
    const std::uint8_t filler[256] = {};
    while (c.full) {
      const ssize_t n = write(pipe.write_end, filler, sizeof filler);
      if (n <= 0) break;
      filled += static_cast<std::size_t>(n);
    }
    if (!c.full) write_bytes(stop.write_end, {1});
    midi::FdStream port(pipe.take_write());
    const midi::SendReport report = midi::send_message(
        port, dump.data(), kDumpBytes, {.pace = 100000, .stall = 100ms, .left_open = c.left_open}, stop.read_end, {});
    EXPECT_EQ(report.outcome, c.full ? midi::Sent::Stalled : midi::Sent::Stopped) << c.what;
    EXPECT_EQ(report.sent, 0) << c.what;
    EXPECT_EQ(report.ended, c.ended) << c.what;
    ASSERT_EQ(fcntl(pipe.read_end, F_SETFL, O_NONBLOCK), 0);
    Bytes held(8192);
    const ssize_t n = read(pipe.read_end, held.data(), held.size());
    held.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    ASSERT_GE(held.size(), filled) << c.what;
    EXPECT_EQ(Bytes(held.begin() + static_cast<long>(filled), held.end()), c.held) << c.what;
  }
}
