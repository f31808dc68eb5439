// The pointing tests of one glove, kept as CSV that a spreadsheet opens: one row per trial with
// the test's number and date, the glove's way and values at the time, the block's target width
// and circle, and the trial itself. "pointing-<id>.csv" in the user's data folder. A save adds
// the test to the file as it is now and replaces the file whole or not at all; rows and columns
// that this program does not know are kept.
//
// Threading: any thread; the file is read and written within the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pointer/feel.h"
#include "setup/pointing_result.h"
#include "setup/pointing_task.h"

namespace setup {

struct PointingRecord {
  int number = 0;    // 1 for a glove's first test, then one more each time
  std::string date;  // "2026-12-18T06:40:12Z", when the test ended (UTC)
  std::int32_t glove = 0;
  Feel feel;             // the glove's way and values during the test
  double restDrift = 0;  // pixels the cursor moved while the hand rested before the first target
  std::vector<PointingCondition> conditions;
  std::vector<PointingTrial> trials;

  PointingResult Result() const { return SummarisePointing(conditions, trials); }
};

// "classic", "fitted": the way as the file names it.
const char* WayName(Feel::Way way);

// The moment given as "YYYY-MM-DDThh:mm:ssZ" (UTC), from seconds since 1970.
std::string PointingDate(std::int64_t secondsSince1970);
// Now, as PointingDate writes it.
std::string PointingDateNow();

// "pointing-<id>.csv"
std::string PointingFileName(std::int32_t glove);
// The file in the data folder; empty when the system names no data folder.
std::string PointingFilePath(std::int32_t glove);

// The CSV text of `records` as a new file holds them.
std::string PointingCsv(const std::vector<PointingRecord>& records);
// The tests in a file's text, in the order written; rows that cannot be read are passed over.
std::vector<PointingRecord> ReadPointingCsv(const std::string& text);

// The glove's past tests from its file; none when there is no file. False, with one sentence in
// `error`, when the file is there but cannot be read.
bool LoadPointingTests(std::int32_t glove, std::vector<PointingRecord>& records,
                       std::string& error);
// Adds `record` to the glove's file under the next free test number (set in `record`). False,
// with one sentence in `error`, when nothing was saved: the file cannot be read or written,
// or it would grow past the largest file the program reads.
bool SavePointingTest(PointingRecord& record, std::string& error);
// The same on a file of the caller's choosing.
bool SavePointingTestTo(const std::string& path, PointingRecord& record, std::string& error);
bool LoadPointingTestsFrom(const std::string& path, std::vector<PointingRecord>& records,
                           std::string& error);

}  // namespace setup
