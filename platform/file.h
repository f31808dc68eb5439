// The file face of the platform layer: whole-file reads and replacements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class ReadResult {
  kWhole,    // every byte of the file is in `bytes`
  kMissing,  // there is no such file (nor the folder it would be in)
  kFailed,   // the file is there but could not be read whole: not opened, not a plain file
             // (a folder, a pipe, a device), larger than kMaxFileBytes, or a read failed
};

// The largest file ReadFileBytes reads: the files of these programs are a few kilobytes, and a
// larger one is no file of theirs.
constexpr std::size_t kMaxFileBytes = 1024 * 1024;

// Reads the whole file into `bytes`. Only a plain file is read, and never waited on: a pipe or a
// device in its place is kFailed at once, as is a file of more than kMaxFileBytes. A read that
// fails part way keeps the bytes read before it. On kFailed, `error` (when given) receives the
// path and the reason (the system's, or the kind or size of what is there).
ReadResult ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string* error = nullptr);

// The file that ReplaceFileBytes writes for `path`: on Linux its symbolic links followed (see
// there), on Windows `path` itself. A link that cannot be followed gives `path`.
std::string WrittenFile(const std::string& path);

// Replaces the file with `bytes`, so that afterwards it is either the old file or the whole
// new one: the bytes go to a file next to it, are flushed and then renamed over it. When `path`
// is a symbolic link, the file it points at is replaced (next to that file) and the link stays.
// Creates the folder when it is missing. A file that its user has made read-only (no write
// permission for its owner on Linux, the read-only attribute on Windows) is not replaced: the
// result is kReadOnly and `error` says so and what to do. kFailed, with the system's text in
// `error`, when anything else failed. The old file is then left as it was.
enum class ReplaceResult { kReplaced, kReadOnly, kFailed };
ReplaceResult ReplaceFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes,
                               std::string* error);
// ReplaceFileWhole, true when the file was replaced.
bool ReplaceFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string* error);
// What a refused read-only file is told with: that nothing was saved and how to make it
// writable.
std::string ReadOnlyText(const std::string& file);

// Creates the folder that `path` is in, and the folders above it, when they are missing. False,
// with the system's text in `error`, when one cannot be created.
bool MakeFolderOf(const std::string& path, std::string* error);

}  // namespace platform
