// A program run by the test: started with the test's environment, its standard error kept in a
// file, ended (SIGTERM, then SIGKILL) if the test leaves it running.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

class Program {
 public:
  Program(const std::string& path, const std::vector<std::string>& args,
          const std::string& stderrFile);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // The exit code once the program has ended within `timeoutMs`; -signal when a signal ended
  // it; nothing while it still runs.
  std::optional<int> Wait(int timeoutMs);
  bool Running();
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string stderrFile_;
};

// Runs a command line through the shell and returns its standard output.
std::string Capture(const std::string& command);

}  // namespace e2e
