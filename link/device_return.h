// What a run does between its device's return and the next pass of the pointer rules: the hand
// may have done anything while the cable was out, so the rules wait until the glove's averaging
// window holds samples of the new opening only. A glove that stays silent is asked to stream
// again about once a second, and reads end early so that a Stop is seen at once.
//
// Threading: belongs to the sampling worker's thread, with the link it watches.
#pragma once

#include <chrono>

class DataGlove;
class SerialLink;

class DeviceReturn {
 public:
  // Longest read while the window fills: a Stop is seen within about this.
  static constexpr int kReadTotalMs = 250;
  // "ssss" again after this long without a packet.
  static constexpr std::chrono::milliseconds kRestartEvery{1000};

  DeviceReturn(SerialLink& link, const DataGlove& glove) : link_(link), glove_(glove) {}

  // The port has just been opened again and "ssss" sent.
  void Begin();
  // While a return is pending, after each read attempt: true once the window holds only new
  // samples (the link's reads then have their usual time-outs again); until then false, and
  // "ssss" goes out again each second until a first packet has come.
  bool Settled();
  bool pending() const { return pending_; }

 private:
  using Clock = std::chrono::steady_clock;

  SerialLink& link_;
  const DataGlove& glove_;
  bool pending_ = false;
  Clock::time_point lastStart_;  // when "ssss" last went out
};
