// What both back ends of the file face do alike.
#include "platform/file.h"
#include "platform/file_texts.h"

namespace platform {

// Folds the three-way replace result into a bool and words the two refusals the system has no
// error for.
bool ReplaceFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                      std::string* error) {
  // kReadOnly and kFailed both give false; only `error` still tells them apart.
  return ReplaceFileWhole(path, bytes, error) == ReplaceResult::kReplaced;
}

// The limit itself is allowed, so the smallest size to report is 1048577.
std::string TooLargeText(const std::string& path, unsigned long long size) {
  return "cannot read " + path + ": it is " + std::to_string(size) + " bytes, more than the " +
         std::to_string(kMaxFileBytes) + " that a file of these programs can be";
}

// `kind` must not be null and brings its own article, as in "a pipe".
std::string NotPlainFileText(const std::string& path, const char* kind) {
  return "cannot read " + path + ": it is " + kind + ", not a plain file";
}

}  // namespace platform
