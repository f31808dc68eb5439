/*
 * Starts a child process with fork and execv, then follows it by polling. Wait alone reaps the
 * child and keeps its status in status_; Running and the destructor go through it, so a pid it has
 * reaped is not signalled.
 */
#include "tests/e2e/program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

Program::Program(const std::string& path, const std::vector<std::string>& args,
                 const std::string& stderrFile)
    : stderrFile_(stderrFile) {
  // Built before the fork, so the child need not allocate; the pointers borrow from path and args.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int err = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_RDWR);
    if (err >= 0) dup2(err, 2);
    if (null >= 0) {
      dup2(null, 0);
      dup2(null, 1);
    }
    execv(path.c_str(), argv.data());
    // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied from
    // the test.
    _exit(127);
  }
}

Program::~Program() {
  if (!Running()) return;
  kill(pid_, SIGTERM);
  if (!Wait(3000)) {
    kill(pid_, SIGKILL);
    Wait(3000);
  }
}

std::optional<int> Program::Wait(int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!status_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Exit code 3 gives 3; death by SIGKILL gives -9.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    // Tested after waitpid, so a timeout of 0 still polls once, as Running needs.
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

bool Program::Running() { return !Wait(0); }

std::string Program::Stderr() const {
  std::ifstream in(stderrFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // A failed popen looks the same as a command that printed nothing.
  if (!pipe) return out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace e2e
