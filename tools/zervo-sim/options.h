// The command line of zervo-sim.
#pragma once

#include <string>

#include "tools/sim/glove_packet.h"

namespace zervo_sim {

struct Options {
  int link = 0;  // 0: no link
  std::string device;
  std::string socket;  // the far end of a virtual machine's serial adapter
  double rate = 100;
  sim::RawSample sample;  // the values sent, unless a timeline gives them
  std::string timeline;
  std::string replay;  // a recording to send instead of packets
  bool interactive = false;
  bool verbose = false;
  bool help = false;
  bool version = false;
};

extern const char kUsage[];

// False, with the reason in `error`, when the arguments make no sense.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

}  // namespace zervo_sim
