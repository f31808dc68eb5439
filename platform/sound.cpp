#include "platform/sound.h"

namespace platform {

// Two tones a fifth apart, short enough not to be in the way, long enough to tell the order.
std::vector<Tone> PauseTones() { return {{1200, 60}, {800, 60}}; }
std::vector<Tone> ResumeTones() { return {{800, 60}, {1200, 60}}; }

}  // namespace platform
