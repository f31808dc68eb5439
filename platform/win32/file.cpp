// Whole-file reads and replacements on Windows: CreateFileA, ReadFile, WriteFile, CloseHandle,
// and MoveFileExA to put a flushed new file in the place of the old one.
#include "platform/file.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/file_texts.h"
#include "platform/trace.h"
#include "platform/win32/win32_error.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return std::string();
  // "C:\zervo.ini" lives in "C:\", not in "C:".
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

void SetError(std::string* error, const char* what, const std::string& path, DWORD code) {
  const std::string text = Win32ErrorText((std::string(what) + " " + path).c_str(), code);
  Trace("%s", text.c_str());
  if (error) *error = text;
}

bool FolderExists(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates `folder` and the folders above it that are missing. Returns 0 or the error code.
DWORD MakeFolders(const std::string& folder) {
  if (folder.empty() || FolderExists(folder)) return 0;
  std::string trimmed = folder;
  while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
  const std::string parent = FolderOf(trimmed);
  if (!parent.empty() && parent != trimmed) {
    const DWORD result = MakeFolders(parent);
    if (result != 0) return result;
  }
  if (!CreateDirectoryA(trimmed.c_str(), nullptr)) {
    const DWORD code = GetLastError();
    if (code != ERROR_ALREADY_EXISTS) return code;
  }
  return 0;
}

// Creates a new file next to `path` that no one else has (CREATE_NEW on a name of this
// process), for writing, with no sharing.
HANDLE CreateTemporary(const std::string& path, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempPath = stem + std::to_string(counter++) + "-" + std::to_string(GetTickCount64());
    const HANDLE handle = CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Writes all bytes; returns 0 or the error code of the write that failed.
DWORD WriteAll(HANDLE handle, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data + done, chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_DISK_FULL;
    done += written;
  }
  return 0;
}

}  // namespace

ReadResult ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string* error) {
  bytes.clear();
  // Read access, the existing file only, sharing everything: a program that holds the file open
  // (an editor, a backup) does not make it unreadable. A folder does not open this way.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      Trace("%s", Win32ErrorText(("no file " + path).c_str(), code).c_str());
      return ReadResult::kMissing;
    }
    SetError(error, "cannot open", path, code);
    return ReadResult::kFailed;
  }
  // Only a file on a disk is read: a pipe or a device (CON, a COM port) in its place would
  // keep the read waiting.
  LARGE_INTEGER size = {};
  std::string refusal;
  if (GetFileType(handle) != FILE_TYPE_DISK)
    refusal = NotPlainFileText(path, "a pipe or a device");
  else if (GetFileSizeEx(handle, &size) && static_cast<unsigned long long>(size.QuadPart) >
                                               static_cast<unsigned long long>(kMaxFileBytes))
    refusal = TooLargeText(path, static_cast<unsigned long long>(size.QuadPart));
  if (!refusal.empty()) {
    Trace("%s", refusal.c_str());
    if (error) *error = refusal;
    CloseHandle(handle);
    return ReadResult::kFailed;
  }
  ReadResult result = ReadResult::kWhole;
  std::uint8_t chunk[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(handle, chunk, sizeof chunk, &got, nullptr)) {
      SetError(error, "cannot read", path, GetLastError());
      result = ReadResult::kFailed;
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A file that grows while it is read stops at the bound all the same.
    if (bytes.size() > kMaxFileBytes) {
      refusal = TooLargeText(path, bytes.size()) + " (and growing)";
      Trace("%s", refusal.c_str());
      if (error) *error = refusal;
      result = ReadResult::kFailed;
      break;
    }
  }
  CloseHandle(handle);
  Trace("read %lu bytes from %s", static_cast<unsigned long>(bytes.size()), path.c_str());
  return result;
}

bool MakeFolderOf(const std::string& path, std::string* error) {
  const std::string folder = FolderOf(path);
  const DWORD code = MakeFolders(folder);
  if (code == 0) return true;
  SetError(error, "cannot create the folder", folder, code);
  return false;
}

std::string WrittenFile(const std::string& path) { return path; }

std::string ReadOnlyText(const std::string& file) {
  return file + " is read-only; nothing was saved. To let the programs change it, clear its " +
         "read-only mark (attrib -r \"" + file + "\", or Properties in Explorer)";
}

ReplaceResult ReplaceFileWhole(const std::string& path, const std::vector<std::uint8_t>& bytes,
                               std::string* error) {
  constexpr ReplaceResult kFailed = ReplaceResult::kFailed;
  const std::string folder = FolderOf(path);
  DWORD code = MakeFolders(folder);
  if (code != 0) {
    SetError(error, "cannot create the folder", folder, code);
    return kFailed;
  }
  // The rename would put a new file without the mark in the place of one that the user made
  // read-only (and Wine does so): it is refused instead.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    const std::string text = ReadOnlyText(path);
    Trace("%s", text.c_str());
    if (error) *error = text;
    return ReplaceResult::kReadOnly;
  }

  std::string tempPath;
  const HANDLE handle = CreateTemporary(path, tempPath);
  if (handle == INVALID_HANDLE_VALUE) {
    SetError(error, "cannot create a file next to", path, GetLastError());
    return kFailed;
  }
  auto fail = [&](const char* what, DWORD failure) {
    SetError(error, what, tempPath, failure);
    DeleteFileA(tempPath.c_str());
    return kFailed;
  };

  code = WriteAll(handle, bytes.data(), bytes.size());
  if (code != 0) {
    CloseHandle(handle);
    return fail("cannot write", code);
  }
  if (!FlushFileBuffers(handle)) {
    code = GetLastError();
    CloseHandle(handle);
    return fail("cannot flush", code);
  }
  if (!CloseHandle(handle)) return fail("cannot close", GetLastError());
  // Write-through: the call returns once the rename is on the disk.
  if (!MoveFileExA(tempPath.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = GetLastError();
    DeleteFileA(tempPath.c_str());
    SetError(error, "cannot replace", path, code);
    return kFailed;
  }
  Trace("wrote %lu bytes to %s", static_cast<unsigned long>(bytes.size()), path.c_str());
  return ReplaceResult::kReplaced;
}

}  // namespace platform
