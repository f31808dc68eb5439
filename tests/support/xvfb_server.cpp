/*
 * Starts an Xvfb process and learns from it which display number it took. The server picks a free
 * number and writes it to a pipe passed with -displayfd, and the constructor returns only after
 * reading it, so display() can be used at once. The destructor ends the server and reaps it.
 */
#include "tests/support/xvfb_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

XvfbServer::XvfbServer(int width, int height, const std::vector<std::string>& options)
    : width_(width), height_(height) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  // The command line is built before the fork: the child only calls what is safe there.
  const std::string fd = std::to_string(fds[1]);
  // A width of 1280 and a height of 800 give "1280x800x24", the last figure being the colour
  // depth.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-noreset",    "-nolisten",
                                   "tcp",  "-screen",    "0",        screen.c_str()};
  for (const std::string& option : options) argv.push_back(option.c_str());
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // A test process that crashes takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    execvp("Xvfb", const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  // With the parent's copy closed, a server that exits early brings end of file here instead of a
  // wait for the full timeout.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (true) {
    // The 20 seconds apply to each byte. A timeout ends the loop just as the newline does, and
    // what counts afterwards is whether digits arrived.
    if (poll(&p, 1, 20000) <= 0) break;
    char c;
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    // The destructor does not run when a constructor throws, so the child is ended and reaped
    // here.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
  }
  display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// For callers that want to go on without a server: a failed start becomes a null pointer, with the
// reason on standard error.
std::unique_ptr<XvfbServer> StartXvfbOrSayWhy(int width, int height) {
  try {
    return std::make_unique<XvfbServer>(width, height);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return nullptr;
  }
}

}  // namespace testing_support
