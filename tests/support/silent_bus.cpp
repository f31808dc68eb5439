/*
 * Accepts Unix socket connections on a thread of its own and discards what they send. One poll
 * loop watches a wake pipe, the listening socket and all open clients. The destructor writes a
 * byte to the pipe to end the loop, and only the atomic connection count is shared with callers
 * while it runs.
 */
#include "tests/support/silent_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace testing_support {

SilentBus::SilentBus(const std::string& socketPath) : path_(socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A length equal to the array is refused too, because strcpy also writes the terminating null.
  if (path_.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
  std::strcpy(address.sun_path, path_.c_str());
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 ||
      bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 || pipe2(wake_, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("silent bus: ") + std::strerror(errno));
  // Started last, as Serve uses the listener and the wake pipe straight away and without a lock.
  thread_ = std::thread([this] { Serve(); });
}

SilentBus::~SilentBus() {
  const char stop = 0;
  if (write(wake_[1], &stop, 1) != 1) {
  }
  // The thread is joined before the descriptors are closed, so it never polls a number that has
  // been closed or reused.
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
  unlink(path_.c_str());
}

void SilentBus::Serve() {
  // Slots 0 and 1 stay fixed; clients take the slots from 2 on.
  std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer >= 0) {
        fds.push_back({peer, POLLIN, 0});
        ++connections_;
      }
    }
    // What a client says is read and dropped, so that it never waits to write; a client that
    // hung up is closed.
    for (std::size_t i = 2; i < fds.size();) {
      // A client accepted in this round still has revents 0, so it is not read before poll has
      // reported it; that read could block the loop.
      if (fds[i].revents) {
        char bytes[512];
        if (read(fds[i].fd, bytes, sizeof bytes) <= 0) {
          close(fds[i].fd);
          // The next client moves into slot i, so i is not advanced.
          fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
          continue;
        }
      }
      ++i;
    }
  }
  for (std::size_t i = 2; i < fds.size(); ++i) close(fds[i].fd);
}

}  // namespace testing_support
