/*
 * Runs a program with a pipe on its standard input and another on its standard output, and reaps
 * it when it ends. The constructor forks and leaves the parent one end of each pipe, which Write
 * and ReadLine use until the destructor ends the child and closes them. AwaitExit stands apart and
 * polls any child of the process by its pid.
 */
#include "tests/support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace testing_support {

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  std::vector<const char*> args;
  for (const std::string& arg : argv) args.push_back(arg.c_str());
  // execvp needs a null pointer at the end. The other entries point into the strings of `argv`,
  // which outlive the call.
  args.push_back(nullptr);
  int fds[2];
  int input[2];
  if (pipe(fds) != 0 || pipe(input) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(fds[1], 1);
    dup2(input[0], 0);
    close(fds[0]);
    close(fds[1]);
    close(input[0]);
    close(input[1]);
    execvp(args[0], const_cast<char* const*>(args.data()));
    _exit(127);
  }
  // The parent gives up the child's ends: if it kept the write end of the output open, ReadLine
  // would never meet end of file.
  close(fds[1]);
  close(input[0]);
  out_ = fds[0];
  in_ = input[1];
}

ChildProcess::~ChildProcess() {
  Kill(SIGTERM);
  close(out_);
  close(in_);
}

void ChildProcess::Write(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(in_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void ChildProcess::Kill(int signal) {
  // pid_ is -1 once the child is reaped, so a second call, the destructor's included, cannot
  // signal a pid that the system has given to another process.
  if (pid_ <= 0) return;
  kill(pid_, signal);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Reads one byte at a time, so nothing after the newline is taken from the pipe and lost to the
// next call. The timeout restarts with each byte, and a line cut short by it or by end of file is
// dropped.
std::string ChildProcess::ReadLine(int timeoutMs) {
  std::string line;
  pollfd p{out_, POLLIN, 0};
  for (;;) {
    if (poll(&p, 1, timeoutMs) <= 0) return {};
    char c;
    const ssize_t n = read(out_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {};
    if (c == '\n') return line;
    line += c;
  }
}

int AwaitExit(pid_t pid, int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    int status = 0;
    // A child ended by SIGTERM, signal 15, gives 143.
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (waited >= timeoutMs) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testing_support
