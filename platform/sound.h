// The sound face of the platform layer: the short tone at the start and end of a run.
//
// Threading: any thread may call Beep.
#pragma once

namespace platform {

class Sound {
 public:
  virtual ~Sound() = default;
  // Plays a tone and returns once it has been played; silent when no device can be opened.
  virtual void Beep(unsigned frequencyHz, unsigned durationMs) = 0;
};

// The system's sound device.
Sound& SystemSound();

}  // namespace platform
