/*
 * Sends ALSA playback into a raw file by writing an .asoundrc into a temporary HOME, then reads
 * that file back as samples and measures them. The constructors only prepare the environment, so
 * the code under test has to open the device while the object lives.
 */
#include "tests/support/alsa_capture.h"

#include <fstream>
#include <iterator>

namespace testing_support {

// file_ is built from home_, which works because the class declares home_ first.
AlsaCapture::AlsaCapture() : file_(home_.File("tone.raw")) {
  std::ofstream(home_.File(".asoundrc"))
      << "pcm.!default {\n  type file\n  slave.pcm \"null\"\n  file \"" << file_
      << "\"\n  format \"raw\"\n}\n";
  env_.Set("HOME", home_.path());
}

std::vector<std::int16_t> AlsaCapture::Samples() const {
  std::ifstream in(file_, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  // Bytes are joined low first, through unsigned char so that a negative char does not spread its
  // sign over the high byte: 0x34 0x12 becomes 0x1234. An odd last byte is left out by the
  // division above.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                           (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return samples;
}

AlsaNoDevice::AlsaNoDevice() {
  std::ofstream(home_.File(".asoundrc")) << "pcm.!default {\n  type hw\n  card 31\n}\n";
  env_.Set("HOME", home_.path());
}

double ToneMilliseconds(const std::vector<std::int16_t>& samples, unsigned rate) {
  return 1000.0 * samples.size() / rate;
}

double ToneFrequency(const std::vector<std::int16_t>& samples, unsigned rate) {
  if (samples.size() < 2) return 0.0;
  int crossings = 0;
  // A full wave changes sign twice, hence the halving below: 960 changes in 48000 samples at 48
  // kHz give 480 Hz. Zero counts as positive.
  for (std::size_t i = 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  return crossings / 2.0 / (static_cast<double>(samples.size()) / rate);
}

}  // namespace testing_support
