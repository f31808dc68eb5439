// Sets environment variables for the length of a scope and puts the old values back.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const std::string& name, const std::string& value) { Set(name, value); }
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  void Remember(const std::string& name);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A config home of its own: XDG_CONFIG_HOME and HOME point into `folder` while it lives, so the
// program's files (project, port links, sound settings) land there.
class IsolatedHome {
 public:
  explicit IsolatedHome(const std::string& folder);
  std::string configFolder() const { return folder_ + "/config/zervo"; }
  std::string home() const { return folder_ + "/home"; }

 private:
  std::string folder_;
  ScopedEnv env_;
};

}  // namespace testing_support
