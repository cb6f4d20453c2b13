#include "midi/transfer.h"

#include <algorithm>
#include <cerrno>

#include "midi/testhooks.h"

namespace midi {

namespace {

enum class Wait { Ready, TimedOut, Stopped, Failed };

// Polls fds (and stop_fd, when not -1) until one is ready, stop is asked
// for or the deadline passes. A stop counts first, then the deadline: a
// port that is always ready cannot keep the wait past either.
Wait wait_until(std::vector<pollfd> fds, Clock::time_point deadline, int stop_fd) {
  if (stop_fd >= 0) fds.push_back(pollfd{stop_fd, POLLIN, 0});
  for (;;) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    const int timeout = static_cast<int>(std::clamp<milliseconds::rep>(left.count(), 0, 1 << 30));
    const int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;  // the stop pipe says whether it was a stop
      return Wait::Failed;
    }
    if (stop_fd >= 0 && fds.back().revents != 0) return Wait::Stopped;
    if (Clock::now() >= deadline) return Wait::TimedOut;
    if (ready > 0) return Wait::Ready;
  }
}

// Sleeps until the deadline unless stop is asked for first.
bool pause_until(Clock::time_point deadline, int stop_fd) {
  return wait_until({}, deadline, stop_fd) != Wait::Stopped;
}

// The way a message ends when its time is up at now.
Received out_of_time(const Framer& framer, Clock::time_point now, Clock::time_point too_slow) {
  if (!framer.started()) return Received::NoMessage;
  return now >= too_slow ? Received::TooSlow : Received::Silent;
}

// Writes data[sent] up to data[end], waiting on the port while it is full;
// sent follows what the port took.
Sent write_piece(Stream& port, const std::uint8_t* data, std::int32_t& sent, std::int32_t end,
                 const SendSettings& settings, int stop_fd) {
  while (sent < end) {
    const long n = port.write_some(data + sent, static_cast<std::size_t>(end - sent));
    if (n == kPortClosed) return Sent::PortClosed;
    if (n < 0) return Sent::PortFailed;
    if (n > 0) {
      sent += static_cast<std::int32_t>(n);
      continue;
    }
    switch (wait_until(port.poll_fds(Direction::Out), Clock::now() + settings.stall, stop_fd)) {
      case Wait::Ready:
        break;
      case Wait::TimedOut:
        return Sent::Stalled;
      case Wait::Stopped:
        return Sent::Stopped;
      case Wait::Failed:
        return Sent::PortFailed;
    }
  }
  return Sent::Done;
}

// How long a stopped send waits for the port to take the end byte.
constexpr milliseconds kEndWait{1000};

// Writes an 0xF7, waiting for the port to take it up to the time given or
// until stop_fd is readable; whether it took it.
bool write_end(Stream& port, milliseconds wait, int stop_fd) {
  const std::uint8_t end = kMessageEnd;
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    const long n = port.write_some(&end, 1);
    if (n != 0) return n == 1;
    if (wait_until(port.poll_fds(Direction::Out), deadline, stop_fd) != Wait::Ready) return false;
  }
}

// Whether the wire is outside a message once the port took sent bytes of
// data: the last was 0xF7, or none was and no earlier message is open.
bool outside_message(const std::uint8_t* data, std::int32_t sent, bool left_open) {
  return sent == 0 ? !left_open : data[sent - 1] == kMessageEnd;
}

// Ends the message open on the wire (the one begun, or with nothing sent
// the one an earlier send left open) with an 0xF7, waiting for the port to
// take it up to the time given; whether the wire is outside a message.
bool end_message(Stream& port, const std::uint8_t* data, std::int32_t sent, bool left_open, milliseconds wait) {
  if (outside_message(data, sent, left_open)) return true;
  return write_end(port, wait, -1);
}

// The time byte k of a paced send may leave, counted from the start.
Clock::duration due(std::int64_t k, int pace) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(k * 1000000 / pace));
}

bool stop_asked(int stop_fd) {
  if (stop_fd < 0) return false;
  pollfd fd{stop_fd, POLLIN, 0};
  return poll(&fd, 1, 0) == 1;
}

}  // namespace

Receiver::Receiver(Stream& port, const ReceiveLimits& limits)
    : port_(port), limits_(limits), block_(kBlock) {}

bool Receiver::feed_pending(Framer& framer, Clock::time_point begin_by, Received& result) {
  const bool too_late = at_ < end_ && Clock::now() >= begin_by;
  while (at_ < end_) {
    if (too_late && !framer.started() && block_[at_] == kMessageStart) {
      result = Received::NoMessage;  // the byte stays
      return true;
    }
    const Feed fed = framer.feed(block_[at_]);
    if (fed == Feed::Cut) {
      result = Received::Cut;  // the byte stays: an 0xF0 begins the next message
      return true;
    }
    ++at_;
    if (fed == Feed::Full) {
      result = Received::TooLong;
      return true;
    }
    if (fed == Feed::Ended) {
      result = Received::Message;
      return true;
    }
  }
  return false;
}

Received Receiver::next(Framer& framer, Clock::time_point begin_by, int stop_fd, const Progress& progress) {
  framer.reset();
  Clock::time_point too_slow = Clock::time_point::max();  // the message's own limit, once it began
  Clock::time_point silent = Clock::time_point::max();
  for (;;) {
    const std::int32_t before = framer.count();
    Received result = Received::Message;
    const bool ended = feed_pending(framer, begin_by, result);
    if (framer.count() != before) {
      const Clock::time_point now = Clock::now();
      if (before == 0) too_slow = now + limits_.message;
      silent = now + limits_.silence;
      if (progress) progress(framer.count());
    }
    if (ended) return result;

    const Clock::time_point deadline = framer.started() ? std::min(silent, too_slow) : begin_by;
    switch (wait_until(port_.poll_fds(Direction::In), deadline, stop_fd)) {
      case Wait::Ready:
        break;
      case Wait::TimedOut:
        return out_of_time(framer, Clock::now(), too_slow);
      case Wait::Stopped:
        return Received::Stopped;
      case Wait::Failed:
        return Received::PortFailed;
    }
    const long n = port_.read_some(block_.data(), block_.size());
    if (n < 0) return Received::PortFailed;
    at_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (end_ == block_.size()) pause_until(Clock::now() + kFloodRest, stop_fd);
  }
}

SendReport send_message(Stream& port, const std::uint8_t* data, std::int32_t count,
                        const SendSettings& settings, int stop_fd, const Progress& progress) {
  const Clock::time_point start = Clock::now();
  // About a hundred writes a second, so that the pace is even.
  const std::int32_t piece = std::max(1, settings.pace / 100);
  SendReport report;
  while (report.sent < count) {
    Sent wrote = Sent::Stopped;
    if (pause_until(start + due(report.sent, settings.pace), stop_fd))
      wrote = write_piece(port, data, report.sent, std::min(report.sent + piece, count), settings, stop_fd);
    if (progress) progress(report.sent);
    if (wrote == Sent::Done) continue;
    report.outcome = wrote;
    if (wrote == Sent::Stopped || wrote == Sent::Stalled)
      report.ended = end_message(port, data, report.sent, settings.left_open,
                                 wrote == Sent::Stopped ? kEndWait : milliseconds(0));
    else
      report.ended = outside_message(data, report.sent, settings.left_open);
    return report;
  }
  // The last piece takes its time on the wire too.
  const bool waited = pause_until(start + due(count, settings.pace), stop_fd);
  if (!port.drain()) report.outcome = Sent::PortFailed;
  if (!waited || stop_asked(stop_fd)) report.outcome = Sent::Stopped;
  return report;
}

milliseconds late_end_wait() {
  return transfer_hooks().late_end.count() != 0 ? transfer_hooks().late_end : kLateEndWait;
}

void end_late(Stream& port, SendReport& report, int stop_fd) {
  if (report.ended) return;
  report.tried_late = true;
  report.ended = write_end(port, late_end_wait(), stop_fd);
}

TransferHooks& transfer_hooks() {
  static TransferHooks hooks;
  return hooks;
}

void reach(TransferStep step, int stop_fd) {
  if (transfer_hooks().at != nullptr) transfer_hooks().at(step, stop_fd);
}

}  // namespace midi
