// Feeds arbitrary bytes to the project file reader. Besides staying within the bytes (the
// sanitizers watch that), what it reads must write back to bytes that read the same again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "glove/project.h"

namespace {

bool SameStoredFields(const DataGlove& a, const DataGlove& b) {
  if (a.id != b.id || a.comport != b.comport || a.type != b.type || a.label != b.label)
    return false;
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    if (a.fmin[f] != b.fmin[f] || a.fmax[f] != b.fmax[f]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  DataGloves gloves;
  Project::Parse(bytes, gloves);

  // Every entry takes at least 57 bytes after the 4-byte count.
  if (gloves.size() > (size < 4 ? 0 : (size - 4) / 57)) __builtin_trap();

  const std::vector<std::uint8_t> written = Project::Serialize(gloves);
  DataGloves again;
  Project::Parse(written, again);
  if (again.size() != gloves.size()) __builtin_trap();
  for (std::size_t i = 0; i < gloves.size(); ++i) {
    if (!SameStoredFields(gloves[i], again[i])) __builtin_trap();
  }
  if (Project::Serialize(again) != written) __builtin_trap();
  return 0;
}
