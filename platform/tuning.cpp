/*
 * Tells callers whether a tuned part is in use, from switches parsed out of the environment on the
 * first call and kept from then on.
 */
#include "platform/tuning.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/trace.h"

namespace platform {

namespace {

// True means the part is switched off, so the defaults leave everything tuned.
struct Untuned {
  bool serial = false;
  bool desktop = false;
  bool xlib = false;
  bool burst = false;
  bool state = false;
};

Untuned ReadUntuned() {
  Untuned untuned;
  const char* value = std::getenv("TREVANI_UNTUNED");
  if (!value) return untuned;
  std::istringstream names(value);
  std::string name;
  // Names must match exactly, since nothing is trimmed: "serial, burst" switches off serial alone,
  // because " burst" keeps its space. Unknown names are ignored.
  while (std::getline(names, name, ',')) {
    const bool all = name == "1" || name == "all";
    if (all || name == "serial") untuned.serial = true;
    if (all || name == "desktop") untuned.desktop = true;
    if (all || name == "xlib") untuned.xlib = true;
    if (all || name == "burst") untuned.burst = true;
    if (all || name == "state") untuned.state = true;
  }
  // Shows what was understood, so a misspelt name can be spotted by its "no".
  Trace("untuned: serial %s, desktop %s, xlib %s, burst %s, state %s",
        untuned.serial ? "yes" : "no", untuned.desktop ? "yes" : "no", untuned.xlib ? "yes" : "no",
        untuned.burst ? "yes" : "no", untuned.state ? "yes" : "no");
  return untuned;
}

}  // namespace

bool Tuned(Tuning part) {
  // The language runs this initialisation once, even when several threads call together.
  static const Untuned untuned = ReadUntuned();
  switch (part) {
    case Tuning::SerialReadAhead:
      return !untuned.serial;
    case Tuning::RelativeMove:
      return !untuned.desktop;
    case Tuning::DirectMove:
      return !untuned.xlib;
    case Tuning::BurstFlush:
      return !untuned.burst;
    case Tuning::StateEvents:
      return !untuned.state;
  }
  return true;
}

}  // namespace platform
