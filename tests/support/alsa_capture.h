// Routes ALSA's "default" device into a file for the length of a test: HOME points at a folder
// whose .asoundrc sends the samples to the file plugin (raw S16 mono at 48 kHz).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class AlsaCapture {
 public:
  AlsaCapture();
  // The samples of the last tone played (each open of the device rewrites the file).
  std::vector<std::int16_t> Samples() const;
  const std::string& file() const { return file_; }

 private:
  TempDir home_;
  std::string file_;
  ScopedEnv env_;
};

// A HOME whose "default" device cannot be opened.
class AlsaNoDevice {
 public:
  AlsaNoDevice();

 private:
  TempDir home_;
  ScopedEnv env_;
};

// Tone figures from raw samples.
double ToneMilliseconds(const std::vector<std::int16_t>& samples, unsigned rate = 48000);
double ToneFrequency(const std::vector<std::int16_t>& samples, unsigned rate = 48000);

}  // namespace testing_support
