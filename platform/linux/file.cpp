#include "platform/file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/file_texts.h"
#include "platform/trace.h"

namespace platform {
namespace {

std::string Describe(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

void SetError(std::string* error, const char* what, const std::string& path, int code) {
  const std::string text = Describe(what, path, code);
  Trace("%s", text.c_str());
  if (error) *error = text;
}

void SetText(std::string* error, const std::string& text) {
  Trace("%s", text.c_str());
  if (error) *error = text;
}

// What a file of these programs must be to be read: a plain file, not larger than the bound.
bool PlainFileOfBoundedSize(const std::string& path, const struct stat& info, std::string* error) {
  if (S_ISDIR(info.st_mode)) {
    SetError(error, "cannot read", path, EISDIR);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    const char* kind = S_ISFIFO(info.st_mode)   ? "a named pipe (FIFO)"
                       : S_ISCHR(info.st_mode)  ? "a character device"
                       : S_ISBLK(info.st_mode)  ? "a block device"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                                                : "something else";
    SetText(error, NotPlainFileText(path, kind));
    return false;
  }
  if (static_cast<unsigned long long>(info.st_size) > kMaxFileBytes) {
    SetText(error, TooLargeText(path, static_cast<unsigned long long>(info.st_size)));
    return false;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates `folder` and the folders above it that are missing. Returns 0 or the errno.
int MakeFolders(const std::string& folder) {
  struct stat info;
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (errno != ENOENT) return errno;
  const std::string parent = FolderOf(folder);
  if (parent != folder) {
    const int result = MakeFolders(parent);
    if (result != 0) return result;
  }
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  return 0;
}

// The file that `path` stands for: its symbolic links followed (a relative target is read from
// the link's own folder), so that the file they point at is replaced and the links stay. A link
// that points nowhere names the file to create. Returns 0 or the errno (ELOOP for a cycle).
int FollowLinks(const std::string& path, std::string& resolved) {
  resolved = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info;
    if (lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    std::string target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t size = readlink(resolved.c_str(), &target[0], target.size());
    if (size < 0) return errno;
    if (static_cast<std::size_t>(size) >= target.size()) return ENAMETOOLONG;
    target.resize(static_cast<std::size_t>(size));
    resolved = target[0] == '/' ? target : FolderOf(resolved) + "/" + target;
  }
  return ELOOP;
}

// Opens a new file next to `path` that no one else has: O_EXCL on a name of this process.
int OpenTemporary(const std::string& path, mode_t mode, std::string& tempPath) {
  static std::atomic<unsigned> counter{0};
  const std::string stem = FolderOf(path) + "/." + BaseOf(path) + ".tmp-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    tempPath = stem + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
               std::to_string(now.tv_nsec);
    const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// While it lives, a file size limit makes write() fail with EFBIG instead of killing the
// process with SIGXFSZ: the signal is blocked in this thread, and one that the writes raised is
// taken off again before the old mask returns.
class XfszGuard {
 public:
  XfszGuard() {
    sigemptyset(&xfsz_);
    sigaddset(&xfsz_, SIGXFSZ);
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    wasPending_ = sigismember(&pending, SIGXFSZ) == 1;
    pthread_sigmask(SIG_BLOCK, &xfsz_, &old_);
  }
  ~XfszGuard() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    if (!wasPending_ && sigismember(&pending, SIGXFSZ) == 1) {
      const struct timespec noWait = {0, 0};
      sigtimedwait(&xfsz_, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  XfszGuard(const XfszGuard&) = delete;
  XfszGuard& operator=(const XfszGuard&) = delete;

 private:
  sigset_t xfsz_;
  sigset_t old_;
  bool wasPending_ = false;
};

// Writes all bytes; returns 0 or the errno of the write that failed.
int WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  XfszGuard guard;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = write(fd, data + done, size - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

ReadResult ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string* error) {
  bytes.clear();
  // What stands there is looked at before it is opened, so that opening a device or a pipe
  // (which may wait, or do something to the device) is never tried; the descriptor's own
  // fstat below closes the gap to a swap in between.
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    const int code = errno;
    // ENOTDIR: a file stands where a folder of the path should be, so this file is not there.
    if (code == ENOENT || code == ENOTDIR) {
      Trace("%s", Describe("no file", path, code).c_str());
      return ReadResult::kMissing;
    }
    SetError(error, "cannot open", path, code);
    return ReadResult::kFailed;
  }
  if (!PlainFileOfBoundedSize(path, info, error)) return ReadResult::kFailed;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR) return ReadResult::kMissing;
    SetError(error, "cannot open", path, code);
    return ReadResult::kFailed;
  }
  if (fstat(fd, &info) != 0 || !PlainFileOfBoundedSize(path, info, error)) {
    close(fd);
    return ReadResult::kFailed;
  }
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  ReadResult result = ReadResult::kWhole;
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      SetError(error, "cannot read", path, errno);
      result = ReadResult::kFailed;
      break;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    // A file that grows while it is read stops at the bound all the same.
    if (bytes.size() > kMaxFileBytes) {
      SetText(error, TooLargeText(path, bytes.size()) + " (and growing)");
      result = ReadResult::kFailed;
      break;
    }
  }
  close(fd);
  Trace("read %zu bytes from %s", bytes.size(), path.c_str());
  return result;
}

std::string WrittenFile(const std::string& path) {
  std::string resolved;
  return FollowLinks(path, resolved) == 0 ? resolved : path;
}

std::string ReadOnlyText(const std::string& file) {
  return file + " is read-only; nothing was saved. To let the programs change it, make it " +
         "writable again (chmod u+w " + file + ")";
}

bool MakeFolderOf(const std::string& path, std::string* error) {
  const std::string folder = FolderOf(path);
  const int code = MakeFolders(folder);
  if (code == 0) return true;
  SetError(error, "cannot create the folder", folder, code);
  return false;
}

ReplaceResult ReplaceFileWhole(const std::string& named, const std::vector<std::uint8_t>& bytes,
                               std::string* error) {
  constexpr ReplaceResult kFailed = ReplaceResult::kFailed;
  std::string path;
  int code = FollowLinks(named, path);
  if (code != 0) {
    SetError(error, "cannot follow the link", named, code);
    return kFailed;
  }
  const std::string folder = FolderOf(path);
  code = MakeFolders(folder);
  if (code != 0) {
    SetError(error, "cannot create the folder", folder, code);
    return kFailed;
  }

  // A replaced file keeps the permissions it had; a new one is readable by all. One that its
  // owner may not write was made read-only on purpose: the rename through the folder would
  // get round that, so it is not replaced.
  struct stat old;
  const bool hadOld = stat(path.c_str(), &old) == 0;
  if (hadOld && S_ISREG(old.st_mode) && !(old.st_mode & S_IWUSR)) {
    SetText(error, ReadOnlyText(path));
    return ReplaceResult::kReadOnly;
  }
  const mode_t mode = hadOld ? (old.st_mode & 07777) : 0644;

  std::string tempPath;
  const int fd = OpenTemporary(path, mode, tempPath);
  if (fd < 0) {
    SetError(error, "cannot create a file in", folder, errno);
    return kFailed;
  }
  auto fail = [&](const char* what, int failure) {
    SetError(error, what, tempPath, failure);
    unlink(tempPath.c_str());
    return kFailed;
  };

  if (hadOld && fchmod(fd, mode) != 0) {
    // Not fatal: the new file then has the default permissions.
    Trace("%s", Describe("cannot keep the permissions on", tempPath, errno).c_str());
  }
  code = WriteAll(fd, bytes.data(), bytes.size());
  if (code != 0) {
    close(fd);
    return fail("cannot write", code);
  }
  if (fsync(fd) != 0) {
    code = errno;
    close(fd);
    return fail("cannot flush", code);
  }
  if (close(fd) != 0) return fail("cannot close", errno);
  if (rename(tempPath.c_str(), path.c_str()) != 0) {
    code = errno;
    unlink(tempPath.c_str());
    SetError(error, "cannot replace", path, code);
    return kFailed;
  }

  // The new file is in place; flushing the folder makes the rename itself durable. Some file
  // systems refuse fsync on a folder, and the replacement has happened either way.
  const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    if (fsync(folderFd) != 0)
      Trace("%s", Describe("cannot flush the folder", folder, errno).c_str());
    close(folderFd);
  }
  Trace("wrote %zu bytes to %s", bytes.size(), path.c_str());
  return ReplaceResult::kReplaced;
}

}  // namespace platform
