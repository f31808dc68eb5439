/*
 * Feeds evenly paced packets into a pseudo-terminal and measures what a minimal reader spends
 * taking them out. The calling thread plays the glove and notes when each write returned, while a
 * second thread polls, reads and notes arrivals. The two share preallocated arrays, which are
 * evaluated after the join. A setup failure returns the figures at their negative defaults, and
 * the median delay of the moves is left for the caller to fill in.
 */
#include "bench/streaming/bare_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Counts the calling thread alone, so the reader has to take both readings itself; the sender's
// time stays out.
double ThreadCpuMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

}  // namespace

BareFigures BareReader(std::size_t packets, double packetsPerSecond, bool move) {
  BareFigures figures;
  std::string error;
  std::unique_ptr<sim::SimGlove> glove = sim::SimGlove::OpenPty(error);
  if (!glove) return figures;
  const int fd = open(glove->devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return figures;
  xcb_connection_t* connection = nullptr;
  if (move) {
    connection = xcb_connect(nullptr, nullptr);
    const xcb_query_extension_reply_t* xtest =
        xcb_connection_has_error(connection) ? nullptr
                                             : xcb_get_extension_data(connection, &xcb_test_id);
    // A failed connection is still an object that has to be disconnected, so both failures share
    // this path.
    if (!xtest || !xtest->present) {
      xcb_disconnect(connection);
      close(fd);
      return figures;
    }
  }

  std::vector<Clock::time_point>& written = figures.written;
  written.resize(packets);
  std::vector<Clock::time_point> taken(packets);
  figures.moves.reserve(packets);  // no allocation inside the measured loop
  double spent = 0;
  std::thread reader([&] {
    const double start = ThreadCpuMicroseconds();
    std::size_t bytes = 0;
    std::size_t whole = 0;  // packets taken in
    std::uint8_t buffer[512];
    while (bytes < packets * sim::kPacketSize) {
      pollfd entry{fd, POLLIN, 0};
      // A second of silence ends the loop, so the join below returns even if bytes went missing.
      if (poll(&entry, 1, 1000) <= 0) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes += static_cast<std::size_t>(n);
      // Reads need not match packets: one that raises the count from 3 to 5 stamps taken[4] and
      // leaves taken[3] at its zero value.
      if (bytes / sim::kPacketSize == whole) continue;  // the rest of a packet still to come
      whole = std::min(bytes / sim::kPacketSize, packets);
      taken[whole - 1] = Clock::now();
      if (connection) {
        // To and fro by one step, so that the server reports every move.
        figures.moves.push_back(whole - 1);
        // Detail 1 makes the motion relative, so the 1 or -1 is a step and not a position.
        xcb_test_fake_input(connection, XCB_MOTION_NOTIFY, 1, XCB_CURRENT_TIME, XCB_NONE,
                            figures.moves.size() % 2 ? 1 : -1, 0, 0);
        xcb_flush(connection);
      }
    }
    spent = ThreadCpuMicroseconds() - start;
  });
  const sim::Packet packet = sim::EncodePacket(sim::RawSample{});
  const auto period = std::chrono::nanoseconds(static_cast<long long>(1e9 / packetsPerSecond));
  auto next = Clock::now();
  for (std::size_t i = 0; i < packets; ++i) {
    std::this_thread::sleep_until(next);
    // Counted from the planned time, not from now, so a late wake-up does not slow the average
    // rate.
    next += period;
    glove->Send(packet.data(), packet.size());
    written[i] = Clock::now();
  }
  reader.join();
  if (connection) xcb_disconnect(connection);
  close(fd);

  std::vector<double> wakes;
  for (std::size_t i = 0; i < packets; ++i)
    if (taken[i] != Clock::time_point{})
      wakes.push_back(std::chrono::duration<double, std::micro>(taken[i] - written[i]).count());
  if (!wakes.empty()) {
    // Only the middle element has to be in place; of four values this takes the third smallest.
    std::nth_element(wakes.begin(), wakes.begin() + wakes.size() / 2, wakes.end());
    figures.wakeMedianUs = wakes[wakes.size() / 2];
  }
  figures.cpuUs = spent / static_cast<double>(packets);
  return figures;
}

}  // namespace bench
