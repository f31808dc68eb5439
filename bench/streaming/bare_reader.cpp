#include "bench/streaming/bare_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace bench {

namespace {

double ThreadCpuMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

}  // namespace

double BareReaderUsPerPacket(std::size_t packets, double packetsPerSecond) {
  std::string error;
  std::unique_ptr<sim::SimGlove> glove = sim::SimGlove::OpenPty(error);
  if (!glove) return -1;
  const int fd = open(glove->devicePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  double spent = 0;
  std::thread reader([&] {
    const double start = ThreadCpuMicroseconds();
    std::size_t bytes = 0;
    std::uint8_t buffer[512];
    while (bytes < packets * sim::kPacketSize) {
      pollfd entry{fd, POLLIN, 0};
      if (poll(&entry, 1, 1000) <= 0) break;
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes += static_cast<std::size_t>(n);
    }
    spent = ThreadCpuMicroseconds() - start;
  });
  const sim::Packet packet = sim::EncodePacket(sim::RawSample{});
  const auto period = std::chrono::nanoseconds(static_cast<long long>(1e9 / packetsPerSecond));
  auto next = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < packets; ++i) {
    std::this_thread::sleep_until(next);
    next += period;
    glove->Send(packet.data(), packet.size());
  }
  reader.join();
  close(fd);
  return spent / static_cast<double>(packets);
}

}  // namespace bench
