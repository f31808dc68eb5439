// The per-packet path has two tuned parts; TREVANI_UNTUNED in the environment, read once, puts
// them back as first built, so that a benchmark can compare both in one run:
//   TREVANI_UNTUNED=1 (or "all")   both parts as first built
//   TREVANI_UNTUNED=serial         serial reads go to the system for every request
//   TREVANI_UNTUNED=desktop        each pointer move reads the position first
// Several names may be given, separated by commas. Both ways keep every rule the caller sees.
#pragma once

namespace platform {

enum class Tuning {
  SerialReadAhead,  // the serial port takes what is waiting in one system call
  RelativeMove,     // a pointer move is one request, without asking for the position
};

bool Tuned(Tuning part);

}  // namespace platform
