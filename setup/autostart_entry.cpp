/*
 * Does the work on an autostart entry that Linux and Windows share: taking the glove id out of its
 * command line, matching it to a glove, and reducing a removal's outcome to true or false.
 */
#include "setup/autostart.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

bool AutostartNames(const AutostartEntry& entry, const DataGlove& glove) {
  if (!entry.gloveId || *entry.gloveId != glove.id) return false;
  return !entry.gloveLabel || *entry.gloveLabel == glove.label;
}

std::optional<std::int32_t> StartedGloveId(const std::string& command) {
  static const char kStart[] = " --start ";
  // The last match counts, so a folder named like the option is passed over: "/a --start
  // 1/trevani" --start 7 gives 7.
  const auto at = command.rfind(kStart);
  if (at == std::string::npos) return std::nullopt;
  const std::string id = command.substr(at + sizeof kStart - 1);
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(id.c_str(), &end, 10);
  // trevani refuses an id beyond 32 bits: such an entry starts no run, on no glove.
  if (id.empty() || *end != '\0' || errno != 0 ||
      value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

bool DeleteAutostart(std::string& error) {
  const AutostartChange removed = RemoveAutostart();
  // kNoEntry counts as success too, since the entry is gone either way.
  if (removed.outcome != AutostartChange::Outcome::kFailed) return true;
  error = "cannot remove " + removed.where + ": " + removed.error;
  return false;
}
