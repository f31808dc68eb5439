// ScopedEnv on Windows: _putenv_s sets a variable, and an empty value removes it.
#include "tests/support/scoped_env.h"

#include <cstdlib>
#include <filesystem>

namespace testing_support {

namespace {

void SetVariable(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

// Because of this, Set with an empty value leaves the variable absent, just as Unset does.
void RemoveVariable(const std::string& name) { _putenv_s(name.c_str(), ""); }

}  // namespace

// Goes backwards so that a variable changed several times ends with its oldest saved value, the
// one from before the first change.
ScopedEnv::~ScopedEnv() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second)
      SetVariable(it->first, *it->second);
    else
      RemoveVariable(it->first);
  }
}

// Has to run before the variable changes: getenv returns a pointer into the environment, so the
// text is copied here, and nullopt records that the variable was absent.
void ScopedEnv::Remember(const std::string& name) {
  const char* old = std::getenv(name.c_str());
  saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
}

void ScopedEnv::Set(const std::string& name, const std::string& value) {
  Remember(name);
  SetVariable(name, value);
}

void ScopedEnv::Unset(const std::string& name) {
  Remember(name);
  RemoveVariable(name);
}

// The folders are created before the variables point at them. They remain when the object goes;
// only the variables are put back, by env_.
IsolatedHome::IsolatedHome(const std::string& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_ + "/config");
  std::filesystem::create_directories(folder_ + "/home");
  env_.Set("XDG_CONFIG_HOME", folder_ + "/config");
  env_.Set("HOME", folder_ + "/home");
}

}  // namespace testing_support
