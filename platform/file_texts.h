// The reasons that the file face's back ends give alike, for what the system itself has no
// error for.
#pragma once

#include <string>

namespace platform {

// A file larger than kMaxFileBytes.
std::string TooLargeText(const std::string& path, unsigned long long size);
// Something in a file's place that is no plain file; `kind` says what it is ("a folder").
std::string NotPlainFileText(const std::string& path, const char* kind);

}  // namespace platform
