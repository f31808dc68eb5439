#include "tools/setup/device_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "glove/data_glove.h"
#include "link/packet_framing.h"

namespace setup {

namespace {

using Clock = std::chrono::steady_clock;

// A UUCP-style lock file of a terminal program (/run/lock/LCK..ttyUSB0), or empty.
std::string LockFile(const std::string& device) {
  const std::size_t slash = device.rfind('/');
  const std::string base = slash == std::string::npos ? device : device.substr(slash + 1);
  for (const char* folder : {"/run/lock", "/var/lock"}) {
    const std::string path = std::string(folder) + "/LCK.." + base;
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return std::string();
}

DeviceAccess Failure(DeviceAccess::Kind kind, const std::string& reason) {
  DeviceAccess access;
  access.kind = kind;
  access.reason = reason;
  return access;
}

bool WriteWithin(int fd, const char* bytes, std::size_t count, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, POLLOUT, 0};
    poll(&entry, 1, static_cast<int>(left));
  }
  return true;
}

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

DeviceAccess OpenDevice(const std::string& device) {
  struct stat info;
  if (stat(device.c_str(), &info) != 0) {
    struct stat link;
    if (lstat(device.c_str(), &link) == 0)
      return Failure(DeviceAccess::kMissing, "the link points at nothing");
    return Failure(errno == ENOENT ? DeviceAccess::kMissing : DeviceAccess::kFailed,
                   std::strerror(errno));
  }
  const std::string lockFile = LockFile(device);
  if (!lockFile.empty()) return Failure(DeviceAccess::kHeld, "its lock file " + lockFile);
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == EACCES || code == EPERM)
      return Failure(DeviceAccess::kNoPermission, std::strerror(code));
    if (code == EBUSY) return Failure(DeviceAccess::kHeld, "exclusive use (EBUSY)");
    return Failure(code == ENOENT || code == ENXIO || code == ENODEV ? DeviceAccess::kMissing
                                                                     : DeviceAccess::kFailed,
                   std::strerror(code));
  }
  auto fail = [fd](DeviceAccess::Kind kind, const std::string& reason) {
    close(fd);
    return Failure(kind, reason);
  };
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return fail(DeviceAccess::kHeld, errno == EWOULDBLOCK ? "a lock on it" : std::strerror(errno));
  termios line;
  if (tcgetattr(fd, &line) != 0) return fail(DeviceAccess::kNotTerminal, std::strerror(errno));
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive)
    return fail(DeviceAccess::kHeld, "exclusive use (TIOCEXCL)");
  DeviceAccess access;
  access.kind = DeviceAccess::kOpened;
  access.fd = fd;
  return access;
}

void CloseDevice(DeviceAccess& access) {
  if (access.fd < 0) return;
  // Output still queued now is held by the line (flow control): dropped, so that close does
  // not wait on it. Output already taken by the far end (a pseudo-terminal's) stays.
  int queued = 0;
  const bool stuck = ioctl(access.fd, TIOCOUTQ, &queued) == 0 && queued > 0;
  tcflush(access.fd, stuck ? TCIOFLUSH : TCIFLUSH);
  flock(access.fd, LOCK_UN);
  close(access.fd);
  access.fd = -1;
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

int ProbeGlove(int fd, int windowMs, const std::atomic<bool>* cancel) {
  termios line;
  if (tcgetattr(fd, &line) != 0) return 0;
  cfmakeraw(&line);
  line.c_iflag &= ~(IXON | IXOFF | IXANY);
  line.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
  line.c_cflag |= CS8 | CREAD | CLOCAL;
  cfsetispeed(&line, B115200);
  cfsetospeed(&line, B115200);
  if (tcsetattr(fd, TCSANOW, &line) != 0) return 0;
  tcflush(fd, TCIFLUSH);

  std::vector<std::uint8_t> received;
  if (WriteWithin(fd, "ssss", 4, 500)) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(windowMs);
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0 || (cancel && *cancel)) break;
      pollfd entry{fd, POLLIN, 0};
      // Short waits, so that a cancel is seen soon.
      if (poll(&entry, 1, static_cast<int>(std::min<long long>(left, 50))) <= 0) continue;
      if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) break;
      std::uint8_t chunk[512];
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n > 0) received.insert(received.end(), chunk, chunk + n);
    }
  }
  WriteWithin(fd, "eeee", 4, 500);
  // Let "eeee" go out before what is still queued is dropped.
  for (int i = 0; i < 20; ++i) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued == 0) break;
    poll(nullptr, 0, 10);
  }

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
