#include "midi/transfer.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace midi {

namespace {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut, Stopped, Failed };

// Polls fds (and stop_fd, when not -1) until one is ready, stop is asked
// for or the deadline passes.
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
    if (ready > 0) return Wait::Ready;
    if (Clock::now() >= deadline) return Wait::TimedOut;
  }
}

// Sleeps until the deadline unless stop is asked for first.
bool pause_until(Clock::time_point deadline, int stop_fd) {
  return wait_until({}, deadline, stop_fd) != Wait::Stopped;
}

// Writes data[sent] up to data[end], waiting on the port while it is full;
// sent follows what the port took.
Sent write_piece(Stream& port, const std::uint8_t* data, std::int32_t& sent, std::int32_t end,
                 const SendSettings& settings, int stop_fd) {
  while (sent < end) {
    const long n = port.write_some(data + sent, static_cast<std::size_t>(end - sent));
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

// A stopped send ends the message it began, so that the instrument's MIDI
// input is not left inside it.
void end_message(Stream& port, const std::uint8_t* data, std::int32_t sent) {
  if (sent == 0 || data[sent - 1] == kMessageEnd) return;
  const std::uint8_t end = kMessageEnd;
  port.write_some(&end, 1);
}

// The time byte k of a paced send may leave, counted from the start.
Clock::duration due(std::int64_t k, int pace) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(k * 1000000 / pace));
}

}  // namespace

Received receive_message(Stream& port, Framer& framer, const ReceiveLimits& limits, int stop_fd,
                         const Progress& progress) {
  framer.reset();
  Clock::time_point deadline = Clock::now() + limits.first_byte;
  std::uint8_t chunk[256];
  for (;;) {
    switch (wait_until(port.poll_fds(Direction::In), deadline, stop_fd)) {
      case Wait::Ready:
        break;
      case Wait::TimedOut:
        return framer.started() ? Received::Incomplete : Received::NoMessage;
      case Wait::Stopped:
        return Received::Stopped;
      case Wait::Failed:
        return Received::PortFailed;
    }
    const long n = port.read_some(chunk, sizeof chunk);
    if (n < 0) return Received::PortFailed;
    const std::int32_t before = framer.count();
    for (long i = 0; i < n; ++i) {
      const Feed fed = framer.feed(chunk[i]);
      if (fed == Feed::Full) return Received::TooLong;
      if (fed == Feed::Ended) {
        if (progress) progress(framer.count());
        return Received::Message;
      }
    }
    if (framer.count() != before) {
      deadline = Clock::now() + limits.silence;
      if (progress) progress(framer.count());
    }
  }
}

Sent send_message(Stream& port, const std::uint8_t* data, std::int32_t count, const SendSettings& settings,
                  int stop_fd, const Progress& progress) {
  const Clock::time_point start = Clock::now();
  // About a hundred writes a second, so that the pace is even.
  const std::int32_t piece = std::max(1, settings.pace / 100);
  std::int32_t sent = 0;
  while (sent < count) {
    Sent wrote = Sent::Stopped;
    if (pause_until(start + due(sent, settings.pace), stop_fd))
      wrote = write_piece(port, data, sent, std::min(sent + piece, count), settings, stop_fd);
    if (wrote == Sent::Stopped) end_message(port, data, sent);
    if (wrote != Sent::Done) return wrote;
    if (progress) progress(sent);
  }
  // The last piece takes its time on the wire too.
  pause_until(start + due(count, settings.pace), stop_fd);
  return port.drain() ? Sent::Done : Sent::PortFailed;
}

}  // namespace midi
