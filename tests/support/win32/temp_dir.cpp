// TempDir on Windows: a new folder under the system's temporary folder.
#include "tests/support/temp_dir.h"

#include <windows.h>

#include <filesystem>
#include <stdexcept>

namespace testing_support {

TempDir::TempDir() {
  char base[MAX_PATH + 1];
  // Returns 0 on failure and the needed size when the buffer is too small, so both are refused.
  // The path ends in a backslash, which is why no separator is added below.
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("GetTempPathA failed");
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The counter separates folders made by one process, and the tick count helps when a later
    // process gets the same id.
    const std::string path = std::string(base) + "trevani-test-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(counter++) + "-" + std::to_string(GetTickCount64());
    if (CreateDirectoryA(path.c_str(), nullptr)) {
      path_ = path;
      return;
    }
    // Only a name already taken is worth another attempt; other errors would come back each time.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace testing_support
