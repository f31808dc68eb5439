/*
 * Turns pointing tests into CSV text and back, and keeps each glove's tests in one file. On the
 * way out, Rows makes one map of named fields per trial and RowLine lays it out in the order of a
 * header; on the way in, ReadRow looks fields up by the header's names and gathers neighbouring
 * rows with one test number into one record. Saving reads the present text, widens its header
 * where needed, numbers the new test after the highest one found and replaces the whole text.
 * Since columns are matched by name, a header may order them differently or hold others.
 */
#include "setup/pointing_log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <locale>
#include <map>
#include <sstream>

#include "platform/file.h"
#include "platform/folders.h"

namespace setup {

namespace {

// Goes through WayName, so reading and writing share one spelling. `way` is left as it was when
// the name matches none.
bool WayNamed(const std::string& name, Feel::Way& way) {
  for (Feel::Way w : {Feel::Way::kClassic, Feel::Way::kFitted, Feel::Way::kPosition})
    if (name == WayName(w)) {
      way = w;
      return true;
    }
  return false;
}

// The columns this program writes, in order; the glove's values between "way" and "rest drift".
std::vector<std::string> Columns() {
  // Sets the column order of a new file, and which columns a save adds to an existing header.
  // RowLine finds values by these very names, so a name changed here must change in Rows and
  // ReadRow too, or its field stays empty.
  std::vector<std::string> columns = {"test", "date", "glove", "way"};
  for (int v = 0; v < kFeelValues; ++v) columns.push_back(FeelValueName(static_cast<FeelValue>(v)));
  for (int v = 0; v < kSteadyValues; ++v)
    columns.push_back(SteadyValueName(static_cast<SteadyValue>(v)));
  for (const char* c : {"rest drift", "width", "distance", "trial", "from x", "from y", "target x",
                        "target y", "end x", "end y", "ms", "creep ms", "hit", "overshoot"})
    columns.push_back(c);
  return columns;
}

// Rounds to one decimal, halves away from zero: 12.34 becomes 123.4, then 123, then "12.3". The
// classic locale keeps the decimal point a point; a decimal comma would split the field in two.
std::string Number(double number) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(10);
  text << std::round(number * 10) / 10;
  return text.str();
}

// Accepts a field only when the whole of it is one finite number: "12.5" passes, while "", "12.5x"
// and "abc" do not. Use `number` only after true, since a failed read may have overwritten it.
bool ParseNumber(const std::string& text, double& number) {
  if (text.empty()) return false;
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> number;
  // The stream is tested before peek: reading up to the end sets only the end flag, which still
  // counts as success, but peek at the end then marks the stream failed.
  return in && in.peek() == std::char_traits<char>::eof() && std::isfinite(number);
}

// Cuts at every comma and keeps empty fields, so positions stay in step with the header: "a,,b"
// gives "a", "" and "b", and an empty line gives one empty field. Quotes have no special meaning,
// so a value must hold no comma.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type comma = line.find(',', start);
    // After the last comma `comma` is npos, and substr cuts the huge count down to the rest of the
    // line.
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

std::string Join(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
  return line;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // A spreadsheet may save with CRLF ends; a '\r' left in place would become part of the last
    // column's name or value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The rows of `record`, as fields by column name.
std::vector<std::map<std::string, std::string>> Rows(const PointingRecord& record) {
  std::vector<std::map<std::string, std::string>> rows;
  // The test's own values are repeated on every row, so a test without trials gives no rows at
  // all.
  for (const PointingTrial& t : record.trials) {
    std::map<std::string, std::string> row;
    row["test"] = std::to_string(record.number);
    row["date"] = record.date;
    row["glove"] = std::to_string(record.glove);
    row["way"] = WayName(record.feel.way);
    for (int v = 0; v < kFeelValues; ++v) {
      const FeelValue value = static_cast<FeelValue>(v);
      row[FeelValueName(value)] = Number(FeelValueOf(record.feel, value));
    }
    for (int v = 0; v < kSteadyValues; ++v) {
      const SteadyValue value = static_cast<SteadyValue>(v);
      row[SteadyValueName(value)] = Number(SteadyValueOf(record.feel, value));
    }
    row["rest drift"] = Number(record.restDrift);
    // at() throws for a trial whose condition index lies outside the record's conditions.
    const PointingCondition& c = record.conditions.at(t.condition);
    row["width"] = Number(c.width);
    row["distance"] = Number(c.distance);
    row["trial"] = std::to_string(t.number);
    row["from x"] = Number(t.from.x);
    row["from y"] = Number(t.from.y);
    row["target x"] = Number(t.target.x);
    row["target y"] = Number(t.target.y);
    row["end x"] = Number(t.end.x);
    row["end y"] = Number(t.end.y);
    // Times go out in milliseconds with one decimal, so 0.51234 s is kept as 512.3 and comes back
    // as 0.5123 s.
    row["ms"] = Number(t.seconds * 1000);
    row["creep ms"] = Number(t.creepSeconds * 1000);
    row["hit"] = t.hit ? "1" : "0";
    row["overshoot"] = t.overshoot ? "1" : "0";
    rows.push_back(row);
  }
  return rows;
}

// A header column that the row lacks becomes an empty field, which keeps the later fields under
// their own names.
std::string RowLine(const std::vector<std::string>& header,
                    const std::map<std::string, std::string>& row) {
  std::vector<std::string> fields;
  for (const std::string& column : header) {
    const auto it = row.find(column);
    fields.push_back(it == row.end() ? std::string() : it->second);
  }
  return Join(fields);
}

// One row read into `record` (a new test when its number differs); false when it cannot be.
bool ReadRow(const std::vector<std::string>& header, const std::vector<std::string>& fields,
             std::vector<PointingRecord>& records) {
  // A column past the row's last field reads as empty. That lets rows written under a shorter
  // header stay readable after a save has added columns.
  const auto field = [&](const std::string& name) -> std::string {
    const auto at = std::find(header.begin(), header.end(), name) - header.begin();
    return static_cast<std::size_t>(at) < fields.size() ? fields[at] : std::string();
  };
  const auto number = [&](const std::string& name, double& out) {
    return ParseNumber(field(name), out);
  };
  double test, glove, width, distance, trial, ms;
  PointingTrial t;
  Feel feel;
  // These fields are required: one that is missing or malformed drops the row before `records` is
  // touched, so no half-read trial gets in.
  if (!number("test", test) || !number("glove", glove) || !WayNamed(field("way"), feel.way) ||
      !number("width", width) || !number("distance", distance) || !number("trial", trial) ||
      !number("from x", t.from.x) || !number("from y", t.from.y) ||
      !number("target x", t.target.x) || !number("target y", t.target.y) ||
      !number("end x", t.end.x) || !number("end y", t.end.y) || !number("ms", ms))
    return false;
  const std::string hit = field("hit");
  if (hit != "0" && hit != "1") return false;
  t.hit = hit == "1";
  t.overshoot = field("overshoot") == "1";
  // Creep time, the glove's values and the rest drift are optional; without a readable field each
  // keeps its default.
  double creep = 0;
  if (number("creep ms", creep)) t.creepSeconds = creep / 1000;
  t.seconds = ms / 1000;
  t.number = static_cast<int>(trial);
  for (int v = 0; v < kFeelValues; ++v) {
    const FeelValue value = static_cast<FeelValue>(v);
    double x;
    if (number(FeelValueName(value), x)) SetFeelValue(feel, value, x);
  }
  for (int v = 0; v < kSteadyValues; ++v) {
    const SteadyValue value = static_cast<SteadyValue>(v);
    double x;
    if (number(SteadyValueName(value), x)) SetSteadyValue(feel, value, x);
  }
  // Only the last record is compared, so a test's rows must stand together. Date, glove, feel and
  // rest drift come from the test's first readable row; later rows add just their trial.
  if (records.empty() || records.back().number != static_cast<int>(test)) {
    PointingRecord record;
    record.number = static_cast<int>(test);
    record.date = field("date");
    record.glove = static_cast<std::int32_t>(glove);
    record.feel = feel;
    double drift = 0;
    if (number("rest drift", drift)) record.restDrift = drift;
    records.push_back(record);
  }
  PointingRecord& record = records.back();
  // The file holds no condition index, so it is rebuilt from the width and distance pair, in order
  // of first appearance. Exact comparison works because equal values were written as equal text.
  // Conditions of the same size become one, and one without trials does not come back.
  int condition = 0;
  while (condition < static_cast<int>(record.conditions.size()) &&
         !(record.conditions[condition].width == width &&
           record.conditions[condition].distance == distance))
    ++condition;
  if (condition == static_cast<int>(record.conditions.size()))
    record.conditions.push_back({width, distance});
  t.condition = condition;
  record.trials.push_back(t);
  return true;
}

// Days since 1970-01-01 to a date of the proleptic Gregorian calendar.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day) {
  // Counts from 1 March of year 0, so that a leap day falls at the end of its year. Day 0 becomes
  // 719468: era 4, day 135080 of the era, year 369 of it, day 306 of that year, month 10 after
  // March, which is 1 January 1970.
  days += 719468;
  // Division truncates towards zero, so a negative day count is moved down first to land in the
  // era before.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close a year that began in March and so belong to the next calendar year:
  // 369 + 1600 + 1 = 1970.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

const char* WayName(Feel::Way way) {
  switch (way) {
    case Feel::Way::kClassic:
      return "classic";
    case Feel::Way::kFitted:
      return "fitted";
    case Feel::Way::kPosition:
      return "position";
  }
  return "";
}

std::string PointingDate(std::int64_t seconds) {
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  // A moment before 1970 leaves a negative remainder, so one day is borrowed: -1 becomes day -1
  // and second 86399, written 1969-12-31T23:59:59Z.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int year, month, day;
  CivilFromDays(days, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return text;
}

std::string PointingDateNow() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return PointingDate(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::string PointingFileName(std::int32_t glove) {
  return "pointing-" + std::to_string(glove) + ".csv";
}

std::string PointingFilePath(std::int32_t glove) {
  return platform::DataPath(PointingFileName(glove));
}

std::string PointingCsv(const std::vector<PointingRecord>& records) {
  const std::vector<std::string> header = Columns();
  std::string text = Join(header) + "\n";
  for (const PointingRecord& record : records)
    for (const auto& row : Rows(record)) text += RowLine(header, row) + "\n";
  return text;
}

std::vector<PointingRecord> ReadPointingCsv(const std::string& text) {
  std::vector<PointingRecord> records;
  const std::vector<std::string> lines = Lines(text);
  if (lines.empty()) return records;
  const std::vector<std::string> header = Split(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) ReadRow(header, Split(lines[i]), records);
  return records;
}

bool LoadPointingTestsFrom(const std::string& path, std::vector<PointingRecord>& records,
                           std::string& error) {
  // Cleared first, so that a failed load leaves no tests of another glove behind.
  records.clear();
  std::vector<std::uint8_t> bytes;
  std::string reason;
  switch (platform::ReadFileBytes(path, bytes, &reason)) {
    // No file yet simply means no past tests, which is a success with an empty list.
    case platform::ReadResult::kMissing:
      return true;
    case platform::ReadResult::kFailed:
      error = "The past pointing tests could not be read: " + reason + ".";
      return false;
    case platform::ReadResult::kWhole:
      break;
  }
  records = ReadPointingCsv(std::string(bytes.begin(), bytes.end()));
  return true;
}

bool LoadPointingTests(std::int32_t glove, std::vector<PointingRecord>& records,
                       std::string& error) {
  const std::string path = PointingFilePath(glove);
  if (path.empty()) {
    records.clear();
    error = "The system names no folder for the user's data: no past pointing tests.";
    return false;
  }
  return LoadPointingTestsFrom(path, records, error);
}

bool SavePointingTestTo(const std::string& path, PointingRecord& record, std::string& error) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  const platform::ReadResult read = platform::ReadFileBytes(path, bytes, &reason);
  // Stops here, because going on with no bytes would replace the unread tests with the new one
  // alone. A missing file goes on and starts a new one.
  if (read == platform::ReadResult::kFailed) {
    error = "The test was not saved: " + reason + ".";
    return false;
  }
  std::vector<std::string> lines = Lines(std::string(bytes.begin(), bytes.end()));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  // The file's own columns stay in their place; ours that it lacks are added at the end.
  std::vector<std::string> header = lines.empty() ? std::vector<std::string>() : Split(lines[0]);
  // With a header "test,note", "note" stays second and the lacking columns follow it. Old rows are
  // not rewritten to the new length.
  for (const std::string& column : Columns())
    if (std::find(header.begin(), header.end(), column) == header.end()) header.push_back(column);
  if (lines.empty())
    lines.push_back(Join(header));
  else
    lines[0] = Join(header);
  // The highest number counts, not the last one, so rows sorted differently in a spreadsheet give
  // no duplicate. With no readable test the new one is 1.
  int last = 0;
  for (const PointingRecord& r : ReadPointingCsv(std::string(bytes.begin(), bytes.end())))
    last = std::max(last, r.number);
  record.number = last + 1;
  // Must come after the number is set, since Rows copies it into every line.
  for (const auto& row : Rows(record)) lines.push_back(RowLine(header, row));
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  // Checked before writing, so the file on disk stays as it was when the new text is too long.
  if (text.size() > platform::kMaxFileBytes) {
    error = "The test was not saved: " + path +
            " holds as many tests as it can; move it elsewhere to start a new one.";
    return false;
  }
  if (!platform::ReplaceFileBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()),
                                  &reason)) {
    error = "The test was not saved: " + reason + ".";
    return false;
  }
  return true;
}

bool SavePointingTest(PointingRecord& record, std::string& error) {
  const std::string path = PointingFilePath(record.glove);
  if (path.empty()) {
    error = "The test was not saved: the system names no folder for the user's data.";
    return false;
  }
  return SavePointingTestTo(path, record, error);
}

}  // namespace setup
