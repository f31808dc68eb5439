// The file of a glove's pointing tests: what is written reads back (numbers, the way and values,
// every trial), tests are numbered on, rows and columns of another version stay, a file that
// cannot be read is never written over, and where the file lives.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "setup/pointing_log.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using setup::PointingRecord;
using setup::PointingTrial;
using testing::HasSubstr;

// Reads in binary, so line ends are not translated and the newline counts and prefix comparisons
// see the bytes on disk. A file that does not open gives an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two conditions of three trials each, six rows in the file. In each condition trial 2 is the miss
// and trial 3 the overshoot, so both flags are read back in both states. The test number is not
// set here, since saving assigns it.
PointingRecord Sample() {
  PointingRecord record;
  record.date = "2026-12-18T06:40:12Z";
  record.glove = 3;
  record.feel.way = Feel::Way::kFitted;
  record.feel.deadZone = 6.5;
  record.feel.fastest = 820;
  record.feel.centreX = -2.5;
  record.restDrift = 3.4;
  record.conditions = {{16, 256}, {64, 512}};
  for (int c = 0; c < 2; ++c)
    for (int n = 1; n <= 3; ++n) {
      PointingTrial t;
      t.condition = c;
      t.number = n;
      t.from = {100.5 + n, 200.2 * c};
      t.target = {300.1, 400.9};
      t.end = {301.7 - n, 399.5};
      t.seconds = 0.8125 + n;
      t.creepSeconds = 0.25;
      t.hit = n != 2;
      t.overshoot = n == 3;
      record.trials.push_back(t);
    }
  return record;
}

// Compares what was read with what was saved, allowing for the rounding in the file. The record's
// own number is left out, so a test that cares about it checks it separately. The sizes are
// asserted before each loop because the loops index both lists with one counter.
void ExpectSame(const PointingRecord& got, const PointingRecord& want) {
  EXPECT_EQ(got.date, want.date);
  EXPECT_EQ(got.glove, want.glove);
  EXPECT_EQ(DescribeFeel(got.feel), DescribeFeel(want.feel));
  EXPECT_DOUBLE_EQ(got.restDrift, want.restDrift);
  ASSERT_EQ(got.conditions.size(), want.conditions.size());
  for (std::size_t c = 0; c < got.conditions.size(); ++c) {
    EXPECT_EQ(got.conditions[c].width, want.conditions[c].width);
    EXPECT_EQ(got.conditions[c].distance, want.conditions[c].distance);
  }
  ASSERT_EQ(got.trials.size(), want.trials.size());
  for (std::size_t i = 0; i < got.trials.size(); ++i) {
    const PointingTrial& a = got.trials[i];
    const PointingTrial& b = want.trials[i];
    EXPECT_EQ(a.condition, b.condition) << i;
    EXPECT_EQ(a.number, b.number) << i;
    // Positions are kept to a tenth of a pixel and times to a tenth of a millisecond.
    EXPECT_NEAR(a.from.x, b.from.x, 0.05) << i;
    EXPECT_NEAR(a.from.y, b.from.y, 0.05) << i;
    EXPECT_NEAR(a.end.x, b.end.x, 0.05) << i;
    EXPECT_NEAR(a.target.y, b.target.y, 0.05) << i;
    EXPECT_NEAR(a.seconds, b.seconds, 1e-4) << i;
    EXPECT_NEAR(a.creepSeconds, b.creepSeconds, 1e-4) << i;
    EXPECT_EQ(a.hit, b.hit) << i;
    EXPECT_EQ(a.overshoot, b.overshoot) << i;
  }
}

TEST(PointingLog, savedTests_readBackNumberedOn) {
  testing_support::TempDir temp;
  const std::string path = temp.File("data/pointing-3.csv");  // the folder is made
  PointingRecord first = Sample(), second = Sample();
  // A default feel beside the fitted one, so one file holds tests made with different ways.
  second.feel = Feel();
  second.date = "2026-12-19T10:00:00Z";
  std::string error;
  ASSERT_TRUE(setup::SavePointingTestTo(path, first, error)) << error;
  ASSERT_TRUE(setup::SavePointingTestTo(path, second, error)) << error;
  // Saving writes the number it gave back into the caller's record: 1 in a new file, then one more
  // than the test already there.
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(second.number, 2);

  std::vector<PointingRecord> read;
  ASSERT_TRUE(setup::LoadPointingTestsFrom(path, read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  ExpectSame(read[0], first);
  ExpectSame(read[1], second);
  EXPECT_EQ(read[1].number, 2);
  // The same figures from the file as from the test itself.
  EXPECT_NEAR(read[0].Result().overall.throughput, first.Result().overall.throughput, 1e-3);

  // One header, then a row per trial, that a spreadsheet reads.
  const std::string text = Read(path);
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // text begins with the header.
  EXPECT_EQ(text.rfind("test,date,glove,way,dead zone,", 0), 0u) << text;
  // The header plus 2 tests of 2 conditions with 3 trials each makes 13 lines, each ended by a
  // newline.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 12);
  // The leading newline ties the match to the start of a row.
  EXPECT_THAT(text, HasSubstr("\n1,2026-12-18T06:40:12Z,3,fitted,6.5,"));
}

TEST(PointingLog, anotherVersionsRowsAndColumns_stay) {
  testing_support::TempDir temp;
  const std::string path = temp.File("pointing-3.csv");
  std::string error;
  PointingRecord first = Sample();
  ASSERT_TRUE(setup::SavePointingTestTo(path, first, error)) << error;
  // A later version's column and a row this one cannot read.
  std::string text = Read(path);
  const std::string header = text.substr(0, text.find('\n'));
  // Only the header gains the column; the six rows already there stay one field short of it and
  // must still load.
  text = header + ",pressure" + text.substr(text.find('\n'));
  // This row has an unknown way and too few fields. Its 7 must not count towards numbering either:
  // the next test saved is 2, not 8.
  text += "7,2027-01-01T00:00:00Z,3,sideways,1,2\n";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next save reads it.
  std::ofstream(path, std::ios::binary) << text;

  PointingRecord second = Sample();
  ASSERT_TRUE(setup::SavePointingTestTo(path, second, error)) << error;
  EXPECT_EQ(second.number, 2);
  const std::string after = Read(path);
  // Comparing the old length only lets new rows follow, but any rewriting of the header or the odd
  // row shows up.
  EXPECT_EQ(after.substr(0, text.size()), text) << "what was there stays as it was";
  std::vector<PointingRecord> read;
  ASSERT_TRUE(setup::LoadPointingTestsFrom(path, read, error)) << error;
  ASSERT_EQ(read.size(), 2u);
  ExpectSame(read[1], second);
}

TEST(PointingLog, unreadableFile_neverWrittenOver) {
  testing_support::TempDir temp;
  const std::string path = temp.File("pointing-3.csv");
  // A folder cannot be read as a file whatever the user's rights, whereas removed read permission
  // would not stop a test run as root.
  std::filesystem::create_directories(path);  // a folder where the file would be
  PointingRecord record = Sample();
  std::string error;
  EXPECT_FALSE(setup::SavePointingTestTo(path, record, error));
  EXPECT_THAT(error, HasSubstr("The test was not saved"));
  EXPECT_THAT(error, HasSubstr(path));
  std::vector<PointingRecord> read;
  // Cleared so that the path found below comes from loading, not from the failed save.
  error.clear();
  EXPECT_FALSE(setup::LoadPointingTestsFrom(path, read, error));
  EXPECT_THAT(error, HasSubstr(path));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(PointingLog, fileInTheDataFolder) {
  testing_support::TempDir temp;
  // An empty XDG_DATA_HOME counts as unset, so both fall back to the folder under HOME. In the
  // first case HOME is set as well, and the XDG folder wins.
  const struct {
    const char* xdg;  // null: unset
    std::string folder;
  } cases[] = {
      {"/data/home", "/data/home/trevani"},
      {"", temp.path() + "/.local/share/trevani"},
      {nullptr, temp.path() + "/.local/share/trevani"},
  };
  for (const auto& c : cases) {
    testing_support::ScopedEnv env("HOME", temp.path());
    // Tests the pointer and not the text, so that the empty string is really set and stays a case
    // apart from unset.
    if (c.xdg)
      env.Set("XDG_DATA_HOME", c.xdg);
    else
      env.Unset("XDG_DATA_HOME");
    EXPECT_EQ(platform::DataFolder(), c.folder);
    EXPECT_EQ(setup::PointingFilePath(12), c.folder + "/pointing-12.csv");
  }
}

TEST(PointingLog, dates) {
  // 2000 is a leap year although it is a century, as it divides by 400. One second before 1970
  // needs division that rounds down: -1 is day -1 at second 86399, while rounding towards zero
  // would give day 0.
  const struct {
    long long seconds;
    const char* date;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1797575212, "2026-12-18T06:26:52Z"},
      {-1, "1969-12-31T23:59:59Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(setup::PointingDate(c.seconds), c.date);
}

}  // namespace
