// Feeds arbitrary text to the recording reader (what zervo-sim --replay reads). Besides staying
// within the bytes (the sanitizers watch that), every time it accepts must be one a replay can
// turn into a duration: finite, from 0 to a day, never going back; and a refusal names a line.
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "setup/glove_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<recording::Chunk> chunks;
  std::string error;
  if (!recording::Read(in, chunks, error)) {
    if (error.compare(0, 5, "line ") != 0) __builtin_trap();
    return 0;
  }
  double last = 0;
  for (const recording::Chunk& chunk : chunks) {
    if (!std::isfinite(chunk.seconds) || chunk.seconds < last ||
        chunk.seconds > recording::kMostSeconds)
      __builtin_trap();
    last = chunk.seconds;
    // What a replay does with it (UBSan watches the conversion).
    const auto due = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(chunk.seconds));
    if (due.count() < 0) __builtin_trap();
  }
  return 0;
}
