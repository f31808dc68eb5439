// The tone on Windows: Beep, which returns once the tone has been played.
#include <windows.h>

#include "platform/sound.h"
#include "platform/trace.h"

namespace platform {
namespace {

class Win32Sound : public Sound {
 public:
  void Beep(unsigned frequencyHz, unsigned durationMs) override {
    if (!::Beep(frequencyHz, durationMs)) Trace("Beep(%u, %u) failed", frequencyHz, durationMs);
  }
};

}  // namespace

Sound& SystemSound() {
  static Win32Sound sound;
  return sound;
}

}  // namespace platform
