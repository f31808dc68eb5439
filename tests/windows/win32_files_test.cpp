// The Windows folder and file back ends: the project file in the Windows directory, whole-file
// reads with no sharing, and the flushed replacement by MoveFileExA. Files live in a temporary
// folder, except the project file, which has its one place.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "glove/project.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/messages.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class RecordingMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override { shown.push_back(std::string(text.utf8_str())); }
  std::vector<std::string> shown;
};

std::string WindowsDirectory() {
  char buffer[MAX_PATH];
  const UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  return std::string(buffer, length);
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

Bytes Read(const std::string& path) {
  Bytes bytes;
  EXPECT_EQ(platform::ReadFileBytes(path, bytes), platform::ReadResult::kWhole) << path;
  return bytes;
}

// A handle on the file, as another program might hold it: by default one that shares nothing.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path, DWORD access = GENERIC_READ, DWORD share = 0)
      : handle_(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// ---- the Windows directory -------------------------------------------------------------------

TEST(WindowsDirectory, projectFile_isZervoIniInWindowsDirectory) {
  EXPECT_EQ(platform::ConfigFolder(), WindowsDirectory());
  EXPECT_EQ(platform::ConfigPath("zervo.ini"), WindowsDirectory() + "\\zervo.ini");
  EXPECT_EQ(Project::FileName(), WindowsDirectory() + "\\zervo.ini");
}

// The file that Save writes in the Windows directory is the format's bytes, and Load reads it
// back; nothing else is left in the folder.
TEST(WindowsDirectory, saveThenLoad_roundTripsThroughTheWindowsDirectory) {
  const std::string file = Project::FileName();
  DeleteFileA(file.c_str());
  const std::vector<std::string> before = FolderEntries(WindowsDirectory());

  RecordingMessages messages;
  Project saved(messages);
  saved.AddGlove("Right glove", 3, 0);
  saved.AddGlove(std::string("L\xE9"
                             "ft",
                             4),
                 12, 1);
  ASSERT_TRUE(saved.Save());
  EXPECT_EQ(Read(file), Project::Serialize(saved.gloves));

  Project loaded(messages);
  loaded.Load();
  ASSERT_EQ(loaded.gloves.size(), 2u);
  EXPECT_EQ(loaded.gloves[0].label, "Right glove");
  EXPECT_EQ(loaded.gloves[1].label, std::string("L\xE9"
                                                "ft",
                                                4));
  EXPECT_EQ(loaded.gloves[1].comport, 12);
  EXPECT_EQ(loaded.gloves[1].type, 1);
  EXPECT_TRUE(messages.shown.empty());

  std::vector<std::string> after = FolderEntries(WindowsDirectory());
  after.erase(std::remove(after.begin(), after.end(), "zervo.ini"), after.end());
  EXPECT_EQ(after, before) << "no temporary file left behind";
  DeleteFileA(file.c_str());
}

// ---- whole-file reads ------------------------------------------------------------------------

TEST(FileRead, missingFileOrFolder_toldApart) {
  testing_support::TempDir temp;
  Bytes bytes{1, 2, 3};
  EXPECT_EQ(platform::ReadFileBytes(temp.File("absent"), bytes), platform::ReadResult::kMissing);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(platform::ReadFileBytes(temp.File("absent\\below"), bytes),
            platform::ReadResult::kMissing);
  std::string error;
  EXPECT_EQ(platform::ReadFileBytes(temp.path(), bytes, &error), platform::ReadResult::kFailed)
      << "a folder is no file";
  EXPECT_NE(error.find(temp.path()), std::string::npos) << error;
}

// The file is read sharing everything: another program that holds it open for reading or
// writing does not keep it from being read. One that shares nothing does, and that is a file
// that could not be read, not a missing one.
TEST(FileRead, fileHeldByAnotherHandle_readUnlessItSharesNothing) {
  testing_support::TempDir temp;
  const std::string path = temp.File("held.ini");
  ASSERT_TRUE(platform::ReplaceFileBytes(path, {1, 2, 3}, nullptr));
  Bytes bytes;
  {
    HeldFile writer(path, GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_TRUE(writer.held());
    EXPECT_EQ(platform::ReadFileBytes(path, bytes), platform::ReadResult::kWhole);
    EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
  }
  HeldFile holder(path);
  ASSERT_TRUE(holder.held());
  EXPECT_EQ(platform::ReadFileBytes(path, bytes), platform::ReadResult::kFailed);
}

// Only a file on a disk, of at most kMaxFileBytes, is read: a device in its place (NUL here)
// is refused at once, and so is a file of 100 MB.
TEST(FileRead, deviceOrTooLargeFile_refusedWithWhatItIs) {
  testing_support::TempDir temp;
  const std::string big = temp.File("big.ini");
  const HANDLE handle = CreateFileA(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  LARGE_INTEGER size;
  size.QuadPart = 100LL << 20;
  ASSERT_TRUE(SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) && SetEndOfFile(handle));
  CloseHandle(handle);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {{"NUL", "a pipe or a device, not a plain file"},
                        {big, "it is 104857600 bytes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Bytes bytes;
    std::string error;
    EXPECT_EQ(platform::ReadFileBytes(c.path, bytes, &error), platform::ReadResult::kFailed);
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// ---- replacing a file ------------------------------------------------------------------------

struct ReplaceCase {
  const char* name;
  const char* relative;  // below the temporary folder
  Bytes old;             // empty: no old file
  Bytes fresh;
};

void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.name; }

Bytes Large() {
  Bytes bytes(300000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
  return bytes;
}

const ReplaceCase kReplaceCases[] = {
    {"newFile", "zervo.ini", {}, {4, 0, 0, 0}},
    {"existingFile", "zervo.ini", {1, 2, 3, 4, 5, 6, 7, 8}, {9}},
    {"emptyContent", "zervo.ini", {1, 2}, {}},
    {"largeContent", "zervo.ini", {1}, Large()},
    {"missingFolders", "a\\b\\zervo.ini", {}, {1, 2, 3}},
};

class FileReplace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(FileReplace, leavesExactlyTheNewBytes_andNoOtherFile) {
  const ReplaceCase& c = GetParam();
  testing_support::TempDir temp;
  const std::string path = temp.path() + "\\" + c.relative;
  if (!c.old.empty()) {
    ASSERT_TRUE(platform::ReplaceFileBytes(path, c.old, nullptr));
  }
  std::string error;
  ASSERT_TRUE(platform::ReplaceFileBytes(path, c.fresh, &error)) << error;
  EXPECT_TRUE(Read(path) == c.fresh);
  EXPECT_EQ(FolderEntries(fs::path(path).parent_path().string()),
            std::vector<std::string>{"zervo.ini"});
}

INSTANTIATE_TEST_SUITE_P(Cases, FileReplace, testing::ValuesIn(kReplaceCases),
                         [](const testing::TestParamInfo<ReplaceCase>& info) {
                           return std::string(info.param.name);
                         });

// A file that cannot be replaced stays as it was, the failure has the system's text, and the
// new bytes do not linger next to it.
TEST(FileReplace, heldFile_failsWithSystemText_andKeepsOldBytes) {
  testing_support::TempDir temp;
  const std::string path = temp.File("zervo.ini");
  ASSERT_TRUE(platform::ReplaceFileBytes(path, {1, 2, 3}, nullptr));
  std::string error;
  {
    HeldFile holder(path);
    ASSERT_TRUE(holder.held());
    EXPECT_FALSE(platform::ReplaceFileBytes(path, {7, 7}, &error));
  }
  EXPECT_NE(error.find("zervo.ini"), std::string::npos) << error;
  EXPECT_TRUE(Read(path) == (Bytes{1, 2, 3}));
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"zervo.ini"});
}

// A file with the read-only mark (attrib +r) is refused, and keeps its bytes and its mark.
TEST(FileReplace, readOnlyFile_refusedAndKeepsItsMark) {
  testing_support::TempDir temp;
  const std::string path = temp.File("zervo.ini");
  ASSERT_TRUE(platform::ReplaceFileBytes(path, {1, 2, 3}, nullptr));
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  std::string error;
  EXPECT_EQ(platform::ReplaceFileWhole(path, {7}, &error), platform::ReplaceResult::kReadOnly);
  EXPECT_EQ(error.find(path + " is read-only; nothing was saved"), 0u) << error;
  EXPECT_NE(error.find("attrib -r"), std::string::npos) << error;
  EXPECT_TRUE(Read(path) == (Bytes{1, 2, 3}));
  EXPECT_TRUE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"zervo.ini"});
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(FileReplace, targetIsAFolder_fails_andLeavesIt) {
  testing_support::TempDir temp;
  const std::string path = temp.File("zervo.ini");
  ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
  std::string error;
  EXPECT_FALSE(platform::ReplaceFileBytes(path, {1}, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"zervo.ini"});
}

}  // namespace
