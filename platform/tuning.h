// The per-packet path has tuned parts; TREVANI_UNTUNED in the environment, read once, puts them
// back as first built, so that a benchmark can compare them in one run:
//   TREVANI_UNTUNED=1 (or "all")   every part as first built
//   TREVANI_UNTUNED=serial         serial reads go to the system for every request
//   TREVANI_UNTUNED=desktop        each pointer move reads the position first
//   TREVANI_UNTUNED=xlib           the relative move goes out through Xlib's flush, which also
//                                  reads the connection for events
//   TREVANI_UNTUNED=burst          the pointer requests go out after every packet, not once for
//                                  all the packets that came in one piece
//   TREVANI_UNTUNED=state          the window looks at the run's state four times a second,
//                                  instead of being told by the worker when it changes
// Several names may be given, separated by commas. Both ways keep every rule the caller sees.
#pragma once

namespace platform {

enum class Tuning {
  SerialReadAhead,  // the serial port takes what is waiting in one system call
  RelativeMove,     // a pointer move is one request, without asking for the position
  DirectMove,       // that request goes straight to the connection's socket
  BurstFlush,       // the requests of packets that came together go out in one write
  StateEvents,      // the run's state reaches the window when it changes, without a timer
};

bool Tuned(Tuning part);

}  // namespace platform
