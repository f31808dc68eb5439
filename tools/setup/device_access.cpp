#include "tools/setup/device_access.h"

#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "glove/data_glove.h"
#include "link/packet_framing.h"

namespace setup {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait of one read, so that a cancel is seen soon.
constexpr int kReadSliceMs = 50;

// The received bytes as a byte source for the program's own framing.
class BufferSource : public ByteSource {
 public:
  explicit BufferSource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    std::size_t n = 0;
    while (n < count && pos_ < bytes_.size()) buffer[n++] = bytes_[pos_++];
    return n;
  }
  bool done() const { return pos_ >= bytes_.size(); }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::string PermissionFix(const std::string& device) {
  struct stat info;
  if (stat(device.c_str(), &info) != 0) return "ask the system's administrator for access";
  const group* owner = getgrgid(info.st_gid);
  if (!owner) return "ask the system's administrator for access";
  const std::string name = owner->gr_name;
  return "it belongs to the group " + name + "; join it with: sudo usermod -aG " + name +
         " $USER, then log out and in again (the group counts from a new login)";
}

int ProbeGlove(platform::SerialPort& port, int windowMs, const std::atomic<bool>* cancel) {
  // What waited from before this opening is no answer; it is read and dropped, not flushed,
  // so that nothing that arrives later is taken from the line.
  port.DropWaitingInput();
  port.SetTimeouts(0, kReadSliceMs);
  std::vector<std::uint8_t> received;
  const std::uint8_t start[4] = {'s', 's', 's', 's'};
  if (port.Write(start, sizeof start) == sizeof start) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(windowMs);
    while (Clock::now() < end && !(cancel && *cancel) && !port.Gone()) {
      std::uint8_t chunk[64];
      const std::size_t n = port.Read(chunk, sizeof chunk);
      received.insert(received.end(), chunk, chunk + n);
    }
  }
  const std::uint8_t stop[4] = {'e', 'e', 'e', 'e'};
  port.Write(stop, sizeof stop);  // Close lets it go out

  // The packets that the program's own framing takes from the bytes, each whole.
  int packets = 0;
  DataGlove glove;
  glove.Reset();
  BufferSource source(received);
  while (!source.done())
    if (ReadFramedPacket(source, glove)) ++packets;
  return packets;
}

std::string StableName(const std::string& device) {
  const std::string real = RealPath(device);
  if (real.empty()) return std::string();
  DIR* dir = opendir("/dev/serial/by-id");
  if (!dir) return std::string();
  std::string name;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/dev/serial/by-id/") + entry->d_name;
    if (RealPath(path) == real) {
      name = path;
      break;
    }
  }
  closedir(dir);
  return name;
}

}  // namespace setup
