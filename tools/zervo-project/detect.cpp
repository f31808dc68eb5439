/*
 * Finds gloves by opening each candidate serial device and counting the packets that arrive within
 * a fixed time. Candidates are the devices named by the caller or, without any, those found by
 * pattern and through the port links. Each gets one line of output, and those that answered are
 * collected. Afterwards the links read at the start are used again, to leave out gloves that
 * already have a port and to pick free numbers for the rest.
 */
#include "tools/zervo-project/detect.h"

#include <glob.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>

#include "platform/folders.h"
#include "tools/zervo-project/device_access.h"
#include "tools/zervo-project/port_link.h"

namespace {

// A glove streams 100 packets a second; two whole ones within a second is an answer.
constexpr int kWindowMs = 1000;
constexpr int kPacketsForAnAnswer = 2;

std::vector<std::string> Glob(const std::string& pattern) {
  std::vector<std::string> paths;
  glob_t found;
  // A pattern without a match makes glob return non-zero, which gives an empty list here and not
  // an error.
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc; ++i) paths.push_back(found.gl_pathv[i]);
  }
  globfree(&found);
  return paths;
}

// The port links of the config folder: port number and where each points.
struct PortLinkInfo {
  int port;
  std::string real;  // empty when it points at nothing
};

std::vector<PortLinkInfo> PortLinks() {
  std::vector<PortLinkInfo> links;
  for (const std::string& path : Glob(platform::ConfigPath("ports/COM*"))) {
    // The last "COM" is the one in the file name, even if a folder above it has the same letters:
    // ".../COM12" leaves "12".
    const std::string digits = path.substr(path.rfind("COM") + 3);
    // The pattern also matches names such as "COM" or "COM1.bak"; only names with nothing but
    // digits after "COM" are ports.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    links.push_back({std::atoi(digits.c_str()), RealPath(path)});
  }
  return links;
}

// The first port number that neither a glove nor a link uses.
int NextFreePort(const Project& project, const std::vector<PortLinkInfo>& links) {
  // Gloves and links are both counted, as a glove may have no link and a link no glove. With
  // gloves on 1 and 3 and a link for 2, the result is 4; with only 1 and 3 used, the gap at 2 is
  // taken.
  std::set<int> used;
  for (std::size_t i = 0; i < project.gloves.size(); ++i) used.insert(project.gloves[i].comport);
  for (const PortLinkInfo& link : links) used.insert(link.port);
  int port = 1;
  while (used.count(port)) ++port;
  return port;
}

}  // namespace

int DetectGloves(const Project& project, const std::vector<std::string>& devices) {
  const std::vector<PortLinkInfo> links = PortLinks();
  std::vector<std::string> candidates = devices;
  // Devices named by the user replace the search entirely; links and patterns are looked at only
  // when none are named.
  if (candidates.empty()) {
    // Never the built-in ttyS ports unless named: a modem or a UPS may sit there.
    for (const char* pattern : {"/dev/serial/by-id/*", "/dev/ttyUSB*", "/dev/ttyACM*"})
      for (const std::string& path : Glob(pattern)) candidates.push_back(path);
    for (const PortLinkInfo& link : links)
      if (!link.real.empty()) candidates.push_back(link.real);
    if (candidates.empty()) {
      std::printf(
          "No serial devices found (looked at /dev/serial/by-id, /dev/ttyUSB*, /dev/ttyACM* and "
          "the port links in %s).\nIs the glove plugged in and switched on? A device elsewhere "
          "can be named: zervo-project detect /dev/ttyS0\n",
          platform::ConfigPath("ports").c_str());
      return 1;
    }
  }

  std::set<std::string> seen;
  std::vector<std::string> answered;
  for (const std::string& candidate : candidates) {
    const std::string real = RealPath(candidate);
    // One adapter is often listed several times, as a by-id link, as /dev/ttyUSB0 and as a port
    // link's target, and is probed at its first mention only. A path that does not resolve is
    // kept, so that it is still reported below.
    if (!real.empty() && !seen.insert(real).second) continue;  // each real device once
    const std::string stable = StableName(candidate);
    const std::string shown = stable.empty() ? candidate : stable;

    DeviceAccess access = OpenDevice(candidate);
    switch (access.kind) {
      case DeviceAccess::kOpened: {
        const int packets = ProbeGlove(access.fd, kWindowMs);
        // Closed as soon as the probe is over, before the next candidate is opened; the other
        // outcomes do not reach a probe.
        CloseDevice(access);
        // A single packet is not enough: a count of 1 is reported as no answer, with the number
        // shown.
        if (packets >= kPacketsForAnAnswer) {
          std::printf("%s: a glove answered (%d packets in a second)\n", shown.c_str(), packets);
          answered.push_back(shown);
        } else {
          std::printf(
              "%s: no answer (%d whole packets in a second after \"ssss\"): no glove, or one that "
              "is switched off\n",
              shown.c_str(), packets);
        }
        break;
      }
      case DeviceAccess::kMissing:
        std::printf("%s: no such device (%s)\n", shown.c_str(), access.reason.c_str());
        break;
      case DeviceAccess::kNoPermission:
        std::printf("%s: no permission (%s): %s\n", shown.c_str(), access.reason.c_str(),
                    PermissionFix(candidate).c_str());
        break;
      case DeviceAccess::kHeld:
        std::printf(
            "%s: held by another program (%s); nothing was sent to it: end that program, "
            "then try again\n",
            shown.c_str(), access.reason.c_str());
        break;
      case DeviceAccess::kNotTerminal:
        std::printf("%s: not a serial device (%s)\n", shown.c_str(), access.reason.c_str());
        break;
      case DeviceAccess::kFailed:
        std::printf("%s: cannot be opened (%s)\n", shown.c_str(), access.reason.c_str());
        break;
    }
  }

  // A copy that grows with each suggestion, so that two new gloves are not offered the same port:
  // with nothing in use they get 1 and 2. `links` itself stays as read, for the test of what is
  // already linked.
  std::vector<PortLinkInfo> taken = links;
  for (const std::string& glove : answered) {
    bool linked = false;
    // Compared by real path, since `answered` holds the names shown, which may be links to the
    // same device.
    for (const PortLinkInfo& link : links) linked = linked || link.real == RealPath(glove);
    if (linked) continue;
    const int port = NextFreePort(project, taken);
    taken.push_back({port, RealPath(glove)});
    std::printf(
        "\nTo register the glove on %s:\n  zervo-project add \"My glove\" --port %d --hand "
        "right --device %s\n",
        glove.c_str(), port, glove.c_str());
  }
  return answered.empty() ? 1 : 0;
}
