// The file face of the platform layer: whole-file reads and replacements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class ReadResult {
  kWhole,    // every byte of the file is in `bytes`
  kMissing,  // there is no such file (nor the folder it would be in)
  kFailed,   // the file is there but could not be read whole: not opened, or a read failed
};

// Reads the whole file into `bytes`. A read that fails part way keeps the bytes read before it.
// On kFailed, `error` (when given) receives the path and the system's reason.
ReadResult ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string* error = nullptr);

// Replaces the file with `bytes`, so that afterwards it is either the old file or the whole
// new one: the bytes go to a file next to it, are flushed and then renamed over it. When `path`
// is a symbolic link, the file it points at is replaced (next to that file) and the link stays.
// Creates the folder when it is missing. False, with the system's text in `error`, when anything
// failed; the old file is then left as it was.
bool ReplaceFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string* error);

// Creates the folder that `path` is in, and the folders above it, when they are missing. False,
// with the system's text in `error`, when one cannot be created.
bool MakeFolderOf(const std::string& path, std::string* error);

}  // namespace platform
