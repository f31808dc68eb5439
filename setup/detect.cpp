/*
 * Probes serial devices for a glove's answer and hands out port numbers to those that gave one.
 * Detect lists the devices, probes them one after another on the calling thread, and only then
 * suggests ports, because a suggestion rests on the state that the probe left in each FoundDevice.
 * The devices pass through these steps in one vector that is changed in place.
 */
#include "setup/detect.h"

#include <set>

#include "platform/serial_port.h"
#include "setup/device_access.h"
#include "setup/device_listing.h"

namespace setup {

namespace {

// A glove streams 100 packets a second; two whole ones within a second is an answer.
constexpr int kWindowMs = 1000;
constexpr int kPacketsForAnAnswer = 2;

}  // namespace

void ProbeDevice(FoundDevice& device, const std::atomic<bool>* cancel) {
  // Several returns below leave fix and packets untouched, so results of an earlier probe are
  // cleared first.
  device.fix.clear();
  device.packets = 0;
  platform::SerialPort port;
  if (!port.OpenDevice(device.path)) {
    device.reason = port.LastError();
    switch (port.LastRefusal()) {
      case platform::SerialPort::Refusal::kMissing:
        device.state = DeviceState::kMissing;
        device.fix = "plug the glove in";
        return;
      case platform::SerialPort::Refusal::kNoPermission:
        device.state = DeviceState::kNoPermission;
        device.fix = PermissionFix(device.path);
        return;
      case platform::SerialPort::Refusal::kHeld:
        device.state = DeviceState::kHeld;
        device.fix = "end that program, then try again";
        return;
      case platform::SerialPort::Refusal::kNotTerminal:
        device.state = DeviceState::kNotTerminal;
        return;
      case platform::SerialPort::Refusal::kNone:
      case platform::SerialPort::Refusal::kOther:
        device.state = DeviceState::kFailed;
        return;
    }
  }
  if (!port.Configure()) {
    device.state = DeviceState::kNotTerminal;
    device.reason = port.LastError();
    return;
  }
  device.packets = ProbeGlove(port, kWindowMs, cancel);
  port.Close();  // the line as it was found
  device.reason.clear();
  // One whole packet still ends as kNoAnswer, two as kAnswered; a probe cut short by `cancel` is
  // judged by the same count.
  if (device.packets >= kPacketsForAnAnswer) {
    device.state = DeviceState::kAnswered;
  } else {
    device.state = DeviceState::kNoAnswer;
    device.fix = "switch the glove on, or look at another device";
  }
}

namespace {

// The port numbers that a glove of the project or a port link uses.
std::set<std::int32_t> UsedPorts(const Project& project) {
  std::set<std::int32_t> used;
  for (std::size_t i = 0; i < project.gloves.size(); ++i) used.insert(project.gloves[i].comport);
  for (const std::int32_t port : PortsTaken()) used.insert(port);
  return used;
}

std::int32_t FirstFree(const std::set<std::int32_t>& used) {
  // Counts up from 1 to the first gap: with 1, 2 and 4 used, the result is 3.
  std::int32_t port = 1;
  while (used.count(port)) ++port;
  return port;
}

}  // namespace

std::int32_t NextFreePort(const Project& project) { return FirstFree(UsedPorts(project)); }

void SuggestPorts(const Project& project, std::vector<FoundDevice>& devices) {
  std::set<std::int32_t> used = UsedPorts(project);
  for (FoundDevice& device : devices) {
    device.suggestedPort = 0;
    if (device.state != DeviceState::kAnswered) continue;
    const std::int32_t own = OwnPortToRegister(project, device);
    if (own != 0) {
      device.suggestedPort = own;
      continue;
    }
    // A linked device keeps the port it has, so its suggestion stays 0.
    if (device.linkedPort != 0) continue;
    device.suggestedPort = FirstFree(used);
    // Reserves the number for the rest of the loop: with only port 1 used, two answering devices
    // get 2 and 3, not 2 twice.
    used.insert(device.suggestedPort);
  }
}

std::vector<FoundDevice> Detect(const Project& project, const DetectOptions& options,
                                const std::atomic<bool>* cancel) {
  std::vector<FoundDevice> devices = ListDevices(options);
  for (FoundDevice& device : devices) {
    // Devices not reached keep the state they were listed with; those that answered before the
    // cancel still get their suggestions below.
    if (cancel && *cancel) break;
    if (device.probe) ProbeDevice(device, cancel);
  }
  SuggestPorts(project, devices);
  return devices;
}

}  // namespace setup
