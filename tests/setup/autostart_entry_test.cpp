// The glove that an autostart entry's command line starts a run on, as both systems' entries
// are read: only an id that trevani itself would take names a glove.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "setup/autostart.h"

namespace {

TEST(AutostartEntry, startedGloveId_fromTheCommandLine) {
  struct Case {
    std::string command;
    std::optional<std::int32_t> id;
  };
  const Case cases[] = {
      {"trevani --start 2", 2},
      {"\"C:\\Program Files\\Trevani\\trevani.exe\" --start 7", 7},
      {"\"/opt/tools 100%%/trevani\" --start 12", 12},
      {"trevani --start 1 --start 3", 3},  // the last one given is the one that counts
      {"trevani --start 2147483647", 2147483647},
      {"trevani --start -2147483648", -2147483647 - 1},
      {"trevani", std::nullopt},
      {"trevani --glove 2", std::nullopt},
      {"trevani --start", std::nullopt},
      {"trevani --start ", std::nullopt},
      {"trevani --start 2x", std::nullopt},
      {"trevani --start two", std::nullopt},
      // Past 32 bits: not cut down to another glove's id (4294967298 is 2 modulo 2^32).
      {"trevani --start 2147483648", std::nullopt},
      {"trevani --start 4294967298", std::nullopt},
      {"trevani --start 99999999999999999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(StartedGloveId(c.command), c.id);
  }
}

}  // namespace
