/*
 * Turns timeline text into checked entries and works out from them the glove sample at a given
 * moment. ParseTimeline checks a line completely before it appends the entry, and SampleAt relies
 * on those checks when it uses a finger number as an array index or divides by a sweep's period.
 * SampleAt keeps nothing between calls: it replays the entries from the start sample each time, so
 * moments may be asked for in any order.
 */
#include "tools/sim/timeline.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

namespace sim {

namespace {

struct KindInfo {
  const char* word;
  TimelineEntry::Kind kind;
  std::size_t values;
};

// The counts must match what SampleAt reads from an entry's values: ParseTimeline demands exactly
// that many numbers, and SampleAt indexes them without a check.
constexpr KindInfo kKinds[] = {
    {"tilt", TimelineEntry::Kind::Tilt, 2},     {"bend", TimelineEntry::Kind::Bend, 5},
    {"finger", TimelineEntry::Kind::Finger, 2}, {"raw", TimelineEntry::Kind::Raw, 8},
    {"sweep", TimelineEntry::Kind::Sweep, 4},
};

// Where a sweep is `elapsed` seconds after it began: 0 at low, 1 at high.
double SweepPosition(double elapsed, double period) {
  // With a period of 4, 4.5 seconds give phase 0.125 and position 0.5 on the rise; 2.5 seconds
  // give phase 0.625 and 0.5 on the fall.
  const double phase = std::fmod(elapsed, period) / period;  // 0 ... 1
  if (phase < 0.25) return phase * 4;
  if (phase < 0.5) return 1;
  if (phase < 0.75) return 1 - (phase - 0.5) * 4;
  return 0;
}

// Takes one whole word and accepts it only if all of it is a finite number: "1.5x" fails on the
// length used, "inf" and "nan" on isfinite. stod throws on a word that is no number or out of
// range, which counts as a refusal too.
bool ReadNumber(std::istringstream& words, double& value) {
  std::string word;
  if (!(words >> word)) return false;
  std::size_t used = 0;
  try {
    value = std::stod(word, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == word.size() && std::isfinite(value);
}

}  // namespace

RawSample Timeline::SampleAt(double seconds, const RawSample& start) const {
  RawSample sample = start;
  // These point into entries, which stays unchanged during the call.
  const TimelineEntry* sweeps[5] = {};  // the sweep that moves each finger now, if any
  for (const TimelineEntry& entry : entries) {
    // Entries are in time order, so the first later one ends the replay.
    if (entry.seconds > seconds) break;
    const std::vector<double>& v = entry.values;
    // Bend and Raw set all five fingers, so they end every sweep; Finger ends only its own. Tilt
    // touches no finger and lets the sweeps run on.
    if (entry.kind == TimelineEntry::Kind::Bend || entry.kind == TimelineEntry::Kind::Raw)
      std::fill(std::begin(sweeps), std::end(sweeps), nullptr);
    if (entry.kind == TimelineEntry::Kind::Finger)
      sweeps[static_cast<std::size_t>(v[0]) - 1] = nullptr;
    switch (entry.kind) {
      case TimelineEntry::Kind::Tilt:
        SetTilt(sample, v[0], v[1]);
        break;
      case TimelineEntry::Kind::Bend:
        SetBend(sample, {v[0], v[1], v[2], v[3], v[4]});
        break;
      case TimelineEntry::Kind::Finger:
        sample.fingers[static_cast<std::size_t>(v[0]) - 1] = BendToRaw(v[1]);
        break;
      case TimelineEntry::Kind::Raw:
        for (int a = 0; a < 3; ++a) sample.axes[a] = static_cast<int>(v[a]);
        for (int f = 0; f < 5; ++f) sample.fingers[f] = static_cast<int>(v[3 + f]);
        break;
      case TimelineEntry::Kind::Sweep:
        sweeps[static_cast<std::size_t>(v[0]) - 1] = &entry;
        break;
    }
  }
  // Sweeps are applied last because their value depends on the moment asked for, not on the entry
  // alone. From 200 to 800 with period 4, half a second in gives position 0.5 and a reading of
  // 500.
  for (int f = 0; f < 5; ++f) {
    if (!sweeps[f]) continue;
    const std::vector<double>& v = sweeps[f]->values;
    const double position = SweepPosition(seconds - sweeps[f]->seconds, v[3]);
    sample.fingers[f] = static_cast<int>(std::lround(v[1] + (v[2] - v[1]) * position));
  }
  return sample;
}

bool ParseTimeline(std::istream& in, Timeline& timeline, std::string& error) {
  timeline.entries.clear();
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = "line " + std::to_string(number) + ": ";
    // Without a '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string first;
    if (!(words >> first)) continue;  // blank

    TimelineEntry entry;
    std::istringstream time(first);
    if (!ReadNumber(time, entry.seconds) || entry.seconds < 0) {
      error = where + "a time in seconds (0 or more) comes first, not \"" + first + "\"";
      return false;
    }
    // Equal times are allowed; SampleAt applies such entries in file order, so the later line
    // wins.
    if (!timeline.entries.empty() && entry.seconds < timeline.entries.back().seconds) {
      error = where + "times must not go back";
      return false;
    }
    std::string word;
    // If nothing follows the time, word stays empty, matches no kind and is refused below.
    words >> word;
    const KindInfo* info = nullptr;
    for (const KindInfo& k : kKinds)
      if (word == k.word) info = &k;
    if (!info) {
      error = where + "\"" + word + "\" is not tilt, bend, finger, raw or sweep";
      return false;
    }
    entry.kind = info->kind;
    entry.values.resize(info->values);
    for (double& value : entry.values) {
      if (!ReadNumber(words, value)) {
        error = where + info->word + " takes " + std::to_string(info->values) + " numbers";
        return false;
      }
    }
    std::string extra;
    if (words >> extra) {
      error = where + info->word + " takes " + std::to_string(info->values) + " numbers";
      return false;
    }
    if (entry.kind == TimelineEntry::Kind::Sweep) {
      const std::vector<double>& v = entry.values;
      // Low may be greater than high: the sweep then starts at the larger reading and moves down
      // first.
      const auto reading = [](double r) { return r == std::floor(r) && r >= 0 && r <= kFingerMax; };
      if (v[0] != std::floor(v[0]) || v[0] < 1 || v[0] > 5 || !reading(v[1]) || !reading(v[2]) ||
          !(v[3] > 0)) {
        error = where +
                "sweep takes a finger 1 ... 5, two raw readings 0 ... 1023 and a period "
                "in seconds";
        return false;
      }
    }
    if (entry.kind == TimelineEntry::Kind::Finger &&
        (entry.values[0] != std::floor(entry.values[0]) || entry.values[0] < 1 ||
         entry.values[0] > 5)) {
      error = where + "finger is 1 ... 5";
      return false;
    }
    if (entry.kind == TimelineEntry::Kind::Raw) {
      for (int i = 0; i < 8; ++i) {
        const double v = entry.values[i];
        const bool axis = i < 3;
        if (v != std::floor(v) ||
            (axis ? std::fabs(v) > kAxisFullScale : v < 0 || v > kFingerMax)) {
          error = where + "raw axes are whole numbers -32767 ... 32767, fingers 0 ... 1023";
          return false;
        }
      }
    }
    timeline.entries.push_back(entry);
  }
  return true;
}

}  // namespace sim
