// The record of one data glove: identity, calibration ranges, sample history and the values
// derived from it.
//
// Threading: while a run is active only the sampling worker touches the history and the derived
// values; the GUI thread writes `sampling` (atomic) and reads the identity only while idle.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

class DataGlove {
 public:
  static constexpr int kFingers = 5;
  static constexpr int kAxes = 3;
  static constexpr int kHistorySamples = 400;
  static constexpr int kClearedSamples = 256;  // what Reset clears; bounds `window`
  static constexpr int kWindow = 10;
  static constexpr std::size_t kPayloadSize = 17;

  DataGlove();
  DataGlove(const DataGlove& other);
  DataGlove& operator=(const DataGlove& other);

  // Puts the record into its initial sampling state; identity and label stay. Always true.
  bool Reset();
  // Takes the 17-byte body of one stream packet: appends its sample and recomputes.
  void ProcessPacket(const std::uint8_t* payload);
  // Recomputes flex, angle and deviation (and widens the ranges while calibrating).
  void Update();

  std::string label;  // bytes exactly as stored in the project file (Windows-1252)
  std::int32_t id = 0;
  std::int32_t comport = 0;
  std::int32_t type = 0;  // 0 right hand, 1 left hand
  std::atomic<bool> sampling{false};
  bool calibrating = false;
  std::int32_t fmin[kFingers] = {};
  std::int32_t fmax[kFingers] = {};
  float flex[kFingers] = {};
  float angle[2] = {};
  float deviation[kAxes] = {};
  std::int32_t window = kWindow;
  std::int32_t fingerHistory[kHistorySamples * kFingers] = {};
  std::int32_t axisHistory[kHistorySamples * kAxes] = {};
};
