// The tone on ALSA's "default" device. snd_pcm_drain blocks until the tone has been played, as
// the Windows call does; with no device snd_pcm_open fails within milliseconds and the tone is
// skipped.
#include <alsa/asoundlib.h>

#include <cmath>
#include <cstdarg>
#include <mutex>
#include <vector>

#include "platform/sound.h"
#include "platform/trace.h"

namespace platform {
namespace {

constexpr unsigned kRate = 48000;

// ALSA prints its own errors on standard error; a missing device is not worth a word there.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

class AlsaSound : public Sound {
 public:
  void Beep(unsigned frequencyHz, unsigned durationMs) override {
    Play({{frequencyHz, durationMs}});
  }

  // One open of the device for all the tones: no gap between them, and one sound to capture.
  void Play(const std::vector<Tone>& tones) override {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&QuietAlsaErrors); });

    snd_pcm_t* pcm = nullptr;
    int err = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (err < 0) {
      Trace("no sound device: %s", snd_strerror(err));
      return;
    }
    err = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                             100000);
    if (err >= 0) {
      std::vector<short> samples;
      for (const Tone& tone : tones) {
        const std::vector<short> part = Samples(tone.frequencyHz, tone.durationMs);
        samples.insert(samples.end(), part.begin(), part.end());
      }
      Write(pcm, samples);
      snd_pcm_drain(pcm);
    } else {
      Trace("cannot set up the sound device: %s", snd_strerror(err));
    }
    snd_pcm_close(pcm);
  }

 private:
  static std::vector<short> Samples(unsigned frequencyHz, unsigned durationMs) {
    const std::size_t frames = static_cast<std::size_t>(kRate) * durationMs / 1000;
    std::vector<short> samples(frames);
    const double step = 2.0 * M_PI * frequencyHz / kRate;
    for (std::size_t i = 0; i < frames; ++i)
      samples[i] = static_cast<short>(std::lround(12000.0 * std::sin(step * i)));
    return samples;
  }

  static void Write(snd_pcm_t* pcm, const std::vector<short>& samples) {
    std::size_t done = 0;
    while (done < samples.size()) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
      if (n < 0) n = snd_pcm_recover(pcm, static_cast<int>(n), 1);
      if (n < 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
};

}  // namespace

Sound& SystemSound() {
  static AlsaSound sound;
  return sound;
}

}  // namespace platform
