/*
 * Changes environment variables and logs each old value first, so that the destructor can undo the
 * changes. IsolatedHome builds on this to redirect the home and config variables into folders it
 * creates and leaves on disk.
 */
#include "tests/support/scoped_env.h"

#include <cstdlib>
#include <filesystem>

namespace testing_support {

ScopedEnv::~ScopedEnv() {
  // Undone newest first: for a variable set twice, the later entry holds the first new value and
  // the earlier one the original, which must be written last.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second)
      setenv(it->first.c_str(), it->second->c_str(), 1);
    else
      unsetenv(it->first.c_str());
  }
}

void ScopedEnv::Remember(const std::string& name) {
  const char* old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnv::Set(const std::string& name, const std::string& value) {
  Remember(name);
  setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnv::Unset(const std::string& name) {
  Remember(name);
  unsetenv(name.c_str());
}

IsolatedHome::IsolatedHome(const std::string& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_ + "/config");
  std::filesystem::create_directories(folder_ + "/home");
  env_.Set("XDG_CONFIG_HOME", folder_ + "/config");
  env_.Set("HOME", folder_ + "/home");
}

}  // namespace testing_support
