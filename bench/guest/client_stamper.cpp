/*
 * Runs wev as a child process and reads its output through a pipe on a separate thread. Run() puts
 * stamped motions into motions_ under mutex_ and sets the atomic pointer_ when a pointer is
 * reported, so AwaitPointer() and Motions() can be called while it reads.
 */
#include "bench/guest/client_stamper.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace bench {

ClientStamper::ClientStamper() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    // Line buffering matters: into a pipe the output would otherwise come in blocks, and the
    // stamps would be late.
    execlp("stdbuf", "stdbuf", "-oL", "wev", static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this end left open here, Run() would not see the pipe end when the child exits.
  close(pipeFds[1]);
  if (pid_ < 0) {
    close(pipeFds[0]);
    return;
  }
  fd_ = pipeFds[0];
  thread_ = std::thread([this] { Run(); });
}

ClientStamper::~ClientStamper() {
  if (pid_ > 0) {
    // Once the child has gone the pipe has no writer, so read() returns 0 and the thread can be
    // joined; fd_ is closed only after that.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) close(fd_);
}

void ClientStamper::Run() {
  std::string line;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) return;
    // One stamp serves all the lines this read completes; an unfinished line is kept for the next
    // read.
    const auto now = std::chrono::steady_clock::now();
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') {
        line += buffer[i];
        continue;
      }
      const std::size_t motion = line.find("wl_pointer] motion:");
      if (motion != std::string::npos) {
        const std::size_t time = line.find("time: ", motion);
        const std::uint32_t ms =
            time == std::string::npos
                ? 0
                : static_cast<std::uint32_t>(std::strtoul(line.c_str() + time + 6, nullptr, 10));
        std::lock_guard<std::mutex> lock(mutex_);
        motions_.push_back({now, ms});
      } else if (line.find("capabilities:") != std::string::npos &&
                 line.find("pointer") != std::string::npos) {
        pointer_ = true;
      }
      line.clear();
    }
  }
}

bool ClientStamper::AwaitPointer(int timeoutMs) {
  for (int waited = 0; !pointer_ && waited < timeoutMs; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return pointer_;
}

std::vector<ClientStamper::Motion> ClientStamper::Motions() {
  std::lock_guard<std::mutex> lock(mutex_);
  return motions_;
}

}  // namespace bench
