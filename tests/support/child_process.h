// A program started by a test, its standard input written and its standard output read line by
// line, ended (SIGTERM) with the object or with the test process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class ChildProcess {
 public:
  // Throws when the program cannot be started.
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of its standard output, without the newline; empty after `timeoutMs` or at
  // its end.
  std::string ReadLine(int timeoutMs = 10000);
  void Write(const std::string& text);
  // Sends `signal` and waits for the program to end.
  void Kill(int signal);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
};

// Waits up to `timeoutMs` for the child `pid` to end. Its exit status, 128 + the signal when one
// ended it, or -1 while it still runs.
int AwaitExit(pid_t pid, int timeoutMs);

}  // namespace testing_support
