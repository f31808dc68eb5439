// The file face of the platform layer: whole-file reads and replacements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reads the whole file into `bytes`. False when it cannot be opened; a read that fails part
// way keeps the bytes read before it.
bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes);

// Replaces the file with `bytes`, so that afterwards it is either the old file or the whole
// new one: the bytes go to a file next to it, are flushed and then renamed over it. Creates the
// folder when it is missing. False, with the system's text in `error`, when anything failed;
// the old file is then left as it was.
bool ReplaceFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string* error);

}  // namespace platform
