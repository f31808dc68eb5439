#include "tools/sim/sim_glove.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/folders.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

std::string ErrorText(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

// A raw 115200 8N1 line, receiver on, modem lines ignored, as the glove's end of a cable has.
bool MakeRaw(int fd) {
  termios line;
  if (tcgetattr(fd, &line) != 0) return false;
  cfmakeraw(&line);
  line.c_iflag &= ~(IXOFF | IXANY);
  line.c_cflag &= ~(CSTOPB | CRTSCTS);
  line.c_cflag |= CREAD | CLOCAL;
  cfsetispeed(&line, B115200);
  cfsetospeed(&line, B115200);
  return tcsetattr(fd, TCSANOW, &line) == 0;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

const char* CommandText(Command command) { return command == Command::Start ? "ssss" : "eeee"; }

std::unique_ptr<SimGlove> SimGlove::OpenPty(std::string& error) {
  std::unique_ptr<SimGlove> glove(new SimGlove);
  glove->fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (glove->fd_ < 0) {
    error = ErrorText("posix_openpt", errno);
    return nullptr;
  }
  char name[128];
  if (grantpt(glove->fd_) != 0 || unlockpt(glove->fd_) != 0 ||
      ptsname_r(glove->fd_, name, sizeof name) != 0) {
    error = ErrorText("pseudo-terminal", errno);
    return nullptr;
  }
  glove->devicePath_ = name;
  // Without an open slave the master reports a hang-up between two runs of the program.
  glove->holdFd_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (glove->holdFd_ < 0) {
    error = ErrorText("open " + glove->devicePath_, errno);
    return nullptr;
  }
  // The master's line settings are the slave's: raw, so nothing is echoed or translated before
  // the program sets the line up itself.
  if (!MakeRaw(glove->fd_)) {
    error = ErrorText("raw mode", errno);
    return nullptr;
  }
  fcntl(glove->fd_, F_SETFL, fcntl(glove->fd_, F_GETFL) | O_NONBLOCK);
  return glove;
}

std::unique_ptr<SimGlove> SimGlove::OpenDevice(const std::string& path, std::string& error) {
  std::unique_ptr<SimGlove> glove(new SimGlove);
  glove->fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (glove->fd_ < 0) {
    error = ErrorText("open " + path, errno);
    return nullptr;
  }
  if (!MakeRaw(glove->fd_)) {
    error = ErrorText("raw mode on " + path, errno);
    return nullptr;
  }
  glove->devicePath_ = path;
  return glove;
}

std::unique_ptr<SimGlove> SimGlove::ConnectSocket(const std::string& path, int timeoutMs,
                                                  std::string& error) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) {
    error = "socket path too long: " + path;
    return nullptr;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  std::unique_ptr<SimGlove> glove(new SimGlove);
  glove->socket_ = true;
  glove->devicePath_ = path;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    glove->fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (glove->fd_ < 0) {
      error = ErrorText("socket", errno);
      return nullptr;
    }
    if (connect(glove->fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      break;
    const int code = errno;
    close(glove->fd_);
    glove->fd_ = -1;
    // Not there yet, or not listening yet: the machine is still starting.
    if ((code != ENOENT && code != ECONNREFUSED) || MillisecondsLeft(deadline) == 0) {
      error = ErrorText("connect " + path, code);
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  fcntl(glove->fd_, F_SETFL, fcntl(glove->fd_, F_GETFL) | O_NONBLOCK);
  return glove;
}

SimGlove::~SimGlove() {
  Unlink();
  Vanish();
}

bool SimGlove::LinkAs(int comport, std::string& error) {
  Unlink();
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(platform::ConfigFolder()) / "ports";
  const fs::path link = folder / ("COM" + std::to_string(comport));
  std::error_code code;
  const fs::file_status status = fs::symlink_status(link, code);
  if (fs::exists(status) && !fs::is_symlink(status)) {
    error = "will not replace " + link.string() + ": it is not a link";
    return false;
  }
  fs::create_directories(folder, code);
  if (code) {
    error = "cannot create " + folder.string() + ": " + code.message();
    return false;
  }
  // A link that the user keeps there (to a real adapter) comes back when we are done.
  previousTarget_ = fs::is_symlink(status) ? fs::read_symlink(link, code).string() : "";
  fs::remove(link, code);
  fs::create_symlink(devicePath_, link, code);
  if (code) {
    error = "cannot link " + link.string() + ": " + code.message();
    return false;
  }
  linkPath_ = link.string();
  return true;
}

void SimGlove::Unlink() {
  if (linkPath_.empty()) return;
  namespace fs = std::filesystem;
  // Only our own link: someone may have changed it since.
  std::error_code code;
  if (fs::is_symlink(linkPath_, code) && fs::read_symlink(linkPath_, code) == devicePath_) {
    fs::remove(linkPath_, code);
    if (!previousTarget_.empty()) fs::create_symlink(previousTarget_, linkPath_, code);
  }
  linkPath_.clear();
  previousTarget_.clear();
}

bool SimGlove::Send(const std::uint8_t* data, std::size_t count) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
  std::size_t done = 0;
  while (done < count && fd_ >= 0) {
    const ssize_t n = write(fd_, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd entry{fd_, POLLOUT, 0};
    poll(&entry, 1, left);
  }
  return done == count;
}

bool SimGlove::TrySend(const std::uint8_t* data, std::size_t count) {
  if (fd_ < 0) return false;
  const ssize_t n = write(fd_, data, count);
  if (n == static_cast<ssize_t>(count)) return true;
  if (n > 0) return Send(data + n, count - static_cast<std::size_t>(n));
  return false;
}

bool SimGlove::WaitUntilRead(int timeoutMs) {
  if (fd_ < 0) return false;
  if (holdFd_ < 0 && !socket_) return tcdrain(fd_) == 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // A socket: until the other side has taken everything from our send queue.
  const int fd = socket_ ? fd_ : holdFd_;
  const unsigned long request = socket_ ? SIOCOUTQ : FIONREAD;
  // A pseudo-terminal's bytes reach the slave's input queue a while after the write (the
  // kernel moves them from a worker, late on a loaded machine): an empty queue means read
  // only once they have been seen there, or once they had that while to arrive.
  const Clock::time_point arrived = Clock::now() + std::chrono::milliseconds(socket_ ? 0 : 20);
  bool seen = false;
  for (;;) {
    int unread = 0;
    if (ioctl(fd, request, &unread) != 0) return false;
    if (unread > 0) seen = true;
    if (unread == 0 && (seen || Clock::now() >= arrived)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

std::vector<Command> SimGlove::Receive(int timeoutMs) {
  const std::size_t before = commands_.size();
  if (fd_ < 0) return {};
  pollfd entry{fd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&entry, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return {};
  std::size_t got = 0;
  std::uint8_t buffer[512];
  ssize_t n;
  while ((n = read(fd_, buffer, sizeof buffer)) > 0) {
    received_.insert(received_.end(), buffer, buffer + n);
    got += static_cast<std::size_t>(n);
  }
  // Readable but nothing to read: the other end is gone for now (a device that hung up); do
  // not spin on it.
  if (got == 0) poll(nullptr, 0, timeoutMs);
  Scan();
  return std::vector<Command>(commands_.begin() + before, commands_.end());
}

bool SimGlove::WaitForCommands(std::size_t count, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (commands_.size() < count) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    Receive(left);
  }
  return true;
}

void SimGlove::Scan() {
  // Four equal bytes make a command; anything else is kept but means nothing to the glove.
  while (scanned_ + 4 <= received_.size()) {
    const std::uint8_t* at = received_.data() + scanned_;
    const bool start = std::memcmp(at, "ssss", 4) == 0;
    const bool stop = std::memcmp(at, "eeee", 4) == 0;
    if (start || stop) {
      commands_.push_back(start ? Command::Start : Command::Stop);
      streaming_ = start;
      scanned_ += 4;
    } else {
      ++scanned_;
    }
  }
}

void SimGlove::Vanish() {
  if (holdFd_ >= 0) close(holdFd_);
  if (fd_ >= 0) close(fd_);
  holdFd_ = fd_ = -1;
}

}  // namespace sim
