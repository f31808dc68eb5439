// The sound face of the platform layer: the short tone at the start and end of a run, and the
// two-tone signals of a pause and a resume.
//
// Threading: any thread may call Beep and Play.
#pragma once

#include <vector>

namespace platform {

struct Tone {
  unsigned frequencyHz;
  unsigned durationMs;
};

class Sound {
 public:
  virtual ~Sound() = default;
  // Plays a tone and returns once it has been played; silent when no device can be opened.
  virtual void Beep(unsigned frequencyHz, unsigned durationMs) = 0;
  // Plays the tones one after the other as one sound, and returns once they have been played.
  // This one beeps each in turn; a device that can do better plays them without a gap.
  virtual void Play(const std::vector<Tone>& tones) {
    for (const Tone& tone : tones) Beep(tone.frequencyHz, tone.durationMs);
  }
};

// A pause of a run: falling. A resume: the same two tones, rising.
std::vector<Tone> PauseTones();
std::vector<Tone> ResumeTones();

// The system's sound device.
Sound& SystemSound();

}  // namespace platform
