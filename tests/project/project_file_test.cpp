// The project file on disk: its bytes, the round trip, and what the reader does with bad files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "glove/label_text.h"
#include "glove/project.h"
#include "platform/file.h"
#include "tests/project/project_bytes.h"
#include "tests/project/recording_messages.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::Bytes;
using testing_support::Entry;
using testing_support::File;

// Feeds hand-built bytes to the project reader, saves gloves to disk, and compares the records,
// returned states, shown messages and remaining bytes with what is expected. Most disk tests use a
// fixture that redirects the config folder into a temporary one, so Project::FileName() is both
// where a test plants a file and where Save writes. Entry and File build the input without
// Serialize, which keeps the reader from being checked only against the writer. The platform tests
// call the read and replace functions directly, and the damaged-file tests near the end mostly
// parse from memory.
const char kSaveFailed[] = "Cannot save the project, check for enough space on the disk";

// A file that cannot be opened comes back as an empty vector, the same as an empty file, so a
// comparison with non-empty bytes also proves that the file exists.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An output stream creates a file but not its folders, so the parents are made first. The stream
// closes on return, so the bytes are out before the code under test opens the file.
void WriteAll(const std::string& path, const Bytes& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The order of a directory iterator is unspecified, so callers compare with a list of one name. A
// leftover temporary file would show up as a second name.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// A project whose config folder is a fresh temporary one.
class ProjectFile : public ::testing::Test {
 protected:
  // Declaration order matters: home is built from the path of temp, and project takes messages, so
  // each must come after what it uses. Destruction then runs the other way round.
  testing_support::TempDir temp;
  testing_support::IsolatedHome home{temp.path()};
  testing_support::RecordingMessages messages;
  Project project{messages};
};

// The 68 bytes are four 4-byte numbers (16), the 11 letters of the label, its zero byte, and five
// pairs of 4-byte range limits (40). The count in front of the entries adds 4.
TEST(ProjectFormat, exampleEntry_is68BytesToTheByte) {
  DataGloves gloves;
  auto glove = std::make_unique<DataGlove>();
  glove->id = 1;
  glove->comport = 3;
  glove->type = 0;
  glove->label = "Right glove";
  for (int f = 0; f < 5; ++f) {
    glove->fmin[f] = 100;
    glove->fmax[f] = 900;
  }
  gloves.Add(std::move(glove));

  const Bytes file = Project::Serialize(gloves);
  // The count comes first, then the entry's id, port, type and label length, each with its lowest
  // byte first. The length 0x0B is 11 and leaves out the zero byte that follows the label.
  Bytes expected = {0x01, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0, 0x00, 0, 0, 0, 0x0B, 0, 0, 0};
  for (char c : std::string("Right glove")) expected.push_back(static_cast<std::uint8_t>(c));
  expected.push_back(0);
  // Minimum and maximum alternate finger by finger instead of forming two blocks of five. 900 is
  // 0x384, so it is stored as 84 03 00 00.
  for (int f = 0; f < 5; ++f) {
    for (std::uint8_t b : {0x64, 0x00, 0x00, 0x00, 0x84, 0x03, 0x00, 0x00}) expected.push_back(b);
  }
  ASSERT_EQ(expected.size(), 4u + 68u);
  EXPECT_EQ(file, expected);
}

// An empty string still takes five bytes: four for the length and the closing zero. The 0xAA
// already in the second buffer must survive, because WriteString appends to what is there.
TEST(ProjectFormat, writeString_lengthBytesAndOneZero) {
  Bytes empty;
  Project::WriteString(empty, "");
  EXPECT_EQ(empty, (Bytes{0, 0, 0, 0, 0}));
  Bytes text = {0xAA};
  Project::WriteString(text, "ab");
  EXPECT_EQ(text, (Bytes{0xAA, 2, 0, 0, 0, 'a', 'b', 0}));
}

TEST_F(ProjectFile, save_writesSerializedBytesToConfigFolder) {
  project.AddGlove("Right glove", 3, 0);
  project.AddGlove("", 12, 1);
  ASSERT_TRUE(project.Save());
  EXPECT_EQ(Project::FileName(), home.configFolder() + "/zervo.ini");
  EXPECT_EQ(ReadAll(Project::FileName()), Project::Serialize(project.gloves));
  EXPECT_EQ(FolderEntries(home.configFolder()), std::vector<std::string>{"zervo.ini"});
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProjectFile, saveThenLoad_restoresStoredFieldsInOrderAndResetsTheRest) {
  // The exclusive or makes the fingers differ without leaving the range of the type: adding 1 to
  // 2147483647 would overflow, while the exclusive or touches only the lowest three bits. For lo
  // 100, finger 1 gets 101 and finger 4 gets 96.
  struct Stored {
    std::int32_t id, comport, type;
    std::string label;
    std::int32_t lo, hi;  // finger f gets lo ^ f and hi ^ f
  };
  // The rows cover a repeated id, negative numbers, both ends of the 32-bit range, an empty label
  // and one of 300 characters, whose length needs more than one byte. The smallest value is
  // spelled as a subtraction because 2147483648 does not fit an int before the minus sign is
  // applied.
  const Stored stored[] = {
      {7, 3, 0, "Right glove", 100, 900},
      {2, 12, 1, "", 0, 1024},
      {-5, 0, 5, "x", -300, -7},
      {7, 1, 1, "duplicate id", 500, 500},
      {2147483647, -1, -2147483647 - 1, std::string(300, 'L'), -2147483647 - 1, 2147483647}};
  for (const Stored& s : stored) {
    auto glove = std::make_unique<DataGlove>();
    glove->id = s.id;
    glove->comport = s.comport;
    glove->type = s.type;
    glove->label = s.label;
    for (int f = 0; f < 5; ++f) {
      glove->fmin[f] = s.lo ^ f;
      glove->fmax[f] = s.hi ^ f;
    }
    // Fields that are not stored: they must come back from Reset.
    glove->sampling = true;
    glove->calibrating = true;
    glove->window = 3;
    glove->flex[2] = 55.0f;
    glove->angle[1] = 12.0f;
    glove->deviation[0] = 1.5f;
    glove->fingerHistory[7] = 1000;
    glove->axisHistory[5] = -300;
    project.gloves.Add(std::move(glove));
  }
  ASSERT_TRUE(project.Save());

  // A second project does the loading, so no value can survive in memory from the first. The glove
  // added beforehand must vanish, which shows that a load replaces the list instead of appending
  // to it.
  Project loaded(messages);
  loaded.AddGlove("replaced by the load", 1, 0);
  loaded.Load();
  ASSERT_EQ(loaded.gloves.size(), std::size(stored));
  // A newly built glove supplies the expected values of the fields that are not stored, so this
  // test does not repeat the defaults as numbers.
  const DataGlove fresh;
  for (std::size_t i = 0; i < std::size(stored); ++i) {
    SCOPED_TRACE(i);
    const DataGlove& g = loaded.gloves[i];
    EXPECT_EQ(g.id, stored[i].id);
    EXPECT_EQ(g.comport, stored[i].comport);
    EXPECT_EQ(g.type, stored[i].type);
    EXPECT_EQ(g.label, stored[i].label);
    for (int f = 0; f < 5; ++f) {
      EXPECT_EQ(g.fmin[f], stored[i].lo ^ f);
      EXPECT_EQ(g.fmax[f], stored[i].hi ^ f);
    }
    EXPECT_FALSE(g.sampling);
    EXPECT_FALSE(g.calibrating);
    EXPECT_EQ(g.window, fresh.window);
    EXPECT_EQ(0, std::memcmp(g.flex, fresh.flex, sizeof g.flex));
    EXPECT_EQ(0, std::memcmp(g.angle, fresh.angle, sizeof g.angle));
    EXPECT_EQ(0, std::memcmp(g.deviation, fresh.deviation, sizeof g.deviation));
    EXPECT_EQ(0, std::memcmp(g.fingerHistory, fresh.fingerHistory, sizeof g.fingerHistory));
    EXPECT_EQ(0, std::memcmp(g.axisHistory, fresh.axisHistory, sizeof g.axisHistory));
  }
  // The same gloves give the same bytes again.
  EXPECT_EQ(Project::Serialize(loaded.gloves), ReadAll(Project::FileName()));
}

TEST_F(ProjectFile, labelAbove0x7F_savedBackUnchangedAndShownAsWindows1252) {
  // The bytes above 0x7F are not valid UTF-8 in this arrangement, so any conversion on the way in
  // or out would change them. The record keeps the raw bytes, and only LabelText turns them into
  // characters.
  const std::string label = "Gr\xFC\xDF \x80 \x93q\x94 \x81";
  Bytes onDisk = File(1, {Entry(4, 2, 1, label)});
  WriteAll(Project::FileName(), onDisk);
  project.Load();
  ASSERT_EQ(project.gloves.size(), 1u);
  EXPECT_EQ(project.gloves[0].label, label);
  // 0x80 becomes the euro sign, and 0x93 and 0x94 become curly quotes. Windows-1252 assigns no
  // character to 0x81, which is expected to come through as U+0081.
  EXPECT_EQ(LabelText(project.gloves[0].label),
            wxString(L"Gr\u00FC\u00DF \u20AC \u201Cq\u201D \u0081"));
  ASSERT_TRUE(project.Save());
  EXPECT_EQ(ReadAll(Project::FileName()), onDisk);
}

// A missing file must leave the list alone, so current still points at the first record
// afterwards. An existing file of zero bytes is different: loadOfEmptyFile_clearsGloves expects it
// to empty the list.
TEST_F(ProjectFile, missingFile_keepsExistingGlovesAndSaysNothing) {
  project.AddGlove("kept", 1, 0);
  project.current = &project.gloves[0];
  project.Load();
  ASSERT_EQ(project.gloves.size(), 1u);
  EXPECT_EQ(project.gloves[0].label, "kept");
  EXPECT_EQ(project.current, &project.gloves[0]);
  EXPECT_TRUE(messages.shown.empty());
}

// The old record goes away with the load, so current has to become null; otherwise it would point
// at a destroyed glove.
TEST_F(ProjectFile, load_replacesGlovesAndDropsCurrent) {
  WriteAll(Project::FileName(), File(1, {Entry(9, 4, 0, "from file")}));
  project.AddGlove("old", 1, 0);
  project.current = &project.gloves[0];
  project.Load();
  ASSERT_EQ(project.gloves.size(), 1u);
  EXPECT_EQ(project.gloves[0].label, "from file");
  EXPECT_EQ(project.current, nullptr);
}

// A reload between two runs (the window reads the file again before each Start): a glove whose
// entry is as it was keeps the samples of its last run; any change to the entry gives a fresh
// record.
TEST_F(ProjectFile, reload_keepsTheSamplesOfAnUnchangedEntryOnly) {
  // Each row other than the first changes one part of the entry, so a comparison that skipped that
  // part would fail in its own row. kept says whether the samples must outlive the second load.
  struct Case {
    const char* name;
    Bytes file;
    bool kept;
  };
  const Bytes asRead = File(1, {Entry(1, 3, 0, "Right glove")});
  const Case cases[] = {
      {"unchanged", asRead, true},
      {"another label", File(1, {Entry(1, 3, 0, "Left glove")}), false},
      {"another port", File(1, {Entry(1, 4, 0, "Right glove")}), false},
      {"another hand", File(1, {Entry(1, 3, 1, "Right glove")}), false},
      {"another id", File(1, {Entry(2, 3, 0, "Right glove")}), false},
      {"other ranges", File(1, {Entry(1, 3, 0, "Right glove", 10, 900)}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every round starts from the same entry and then sets the same three samples, so whatever the
    // round before left in the project has no effect.
    WriteAll(Project::FileName(), asRead);
    project.Load();
    ASSERT_EQ(project.gloves.size(), 1u);
    project.gloves[0].fingerHistory[7] = 1000;  // what a run and its Stop left
    project.gloves[0].axisHistory[5] = -300;
    project.gloves[0].angle[1] = 12.0f;
    WriteAll(Project::FileName(), c.file);
    project.Load();
    ASSERT_EQ(project.gloves.size(), 1u);
    EXPECT_EQ(project.gloves[0].fingerHistory[7], c.kept ? 1000 : 0);
    EXPECT_EQ(project.gloves[0].axisHistory[5], c.kept ? -300 : 0);
    EXPECT_EQ(project.gloves[0].angle[1], c.kept ? 12.0f : 0.0f);
    // Checked for kept records too: holding on to the old samples must not leave stored fields
    // that differ from the file just read.
    EXPECT_EQ(Project::Serialize(project.gloves), c.file) << "the entry is the file's";
  }
}

TEST_F(ProjectFile, save_createsMissingFolders) {
  // This replaces the fixture's config folder until the test ends. Not even the topmost folder "a"
  // exists yet, so Save has to create the whole chain, including the zervo folder at its end.
  testing_support::ScopedEnv deeper("XDG_CONFIG_HOME", temp.File("a/b/c"));
  ASSERT_FALSE(std::filesystem::exists(temp.File("a")));
  project.AddGlove("g", 1, 0);
  ASSERT_TRUE(project.Save());
  EXPECT_EQ(ReadAll(temp.File("a/b/c/zervo/zervo.ini")), Project::Serialize(project.gloves));
}

TEST_F(ProjectFile, saveOverOldFile_keepsItsPermissionsAndLeavesNoTemporaryFile) {
  WriteAll(Project::FileName(), File(0, {}));
  // 0600 is narrower than the mode a new file usually gets, so a replacement that did not copy the
  // old permissions would show up below. The mask 07777 drops the file type bits from st_mode.
  ASSERT_EQ(chmod(Project::FileName().c_str(), 0600), 0);
  project.AddGlove("g", 1, 0);
  ASSERT_TRUE(project.Save());
  struct stat info;
  ASSERT_EQ(stat(Project::FileName().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(FolderEntries(home.configFolder()), std::vector<std::string>{"zervo.ini"});
}

TEST_F(ProjectFile, saveThatCannotCreateTheFile_showsExactlyTheMessageAndReturnsFalse) {
  // A plain file where the config folder should be: even root cannot create the project in it.
  WriteAll(temp.File("config/zervo"), Bytes{'k', 'e', 'e', 'p'});
  project.AddGlove("g", 1, 0);
  EXPECT_FALSE(project.Save());
  // Comparing the whole list checks both the wording and that the message is shown once.
  EXPECT_EQ(messages.shown, std::vector<std::string>{kSaveFailed});
  EXPECT_EQ(ReadAll(temp.File("config/zervo")), (Bytes{'k', 'e', 'e', 'p'}));
}

// "Missing" and "there but not read" are told apart: only the first may be saved over freely.
TEST(PlatformFile, read_tellsMissingFromUnreadable) {
  testing_support::TempDir temp;
  WriteAll(temp.File("plain"), Bytes{7, 8});
  struct Case {
    std::string path;
    platform::ReadResult result;
    Bytes bytes;
  };
  // A path that runs through a plain file counts as missing, since nothing can exist there, while
  // a folder at the path itself is a failure because something is in the way.
  const Case cases[] = {
      {temp.File("none"), platform::ReadResult::kMissing, {}},
      {temp.File("plain/below"), platform::ReadResult::kMissing, {}},  // a file for a folder
      {temp.path(), platform::ReadResult::kFailed, {}},                // a folder is no file
      {temp.File("plain"), platform::ReadResult::kWhole, {7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The buffer starts with old content, so the empty results in the table also prove that a
    // missing or failed read clears it.
    Bytes bytes = {1, 2};
    std::string error;
    EXPECT_EQ(platform::ReadFileBytes(c.path, bytes, &error), c.result);
    EXPECT_EQ(bytes, c.bytes);
    if (c.result == platform::ReadResult::kFailed) {
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
      EXPECT_NE(error.find(std::strerror(EISDIR)), std::string::npos) << error;
    } else {
      EXPECT_EQ(error, "");
    }
  }
}

// Only a plain file of a sane size is read, and nothing in its place is waited on: each case in
// a child of its own, so that a read that hangs fails the case instead of the suite.
TEST(PlatformFile, read_onlyAPlainFileOfBoundedSize_neverWaits) {
  // Opening a pipe that has no writer normally blocks, and /dev/zero never reaches an end, so a
  // reader that did not look at the kind of file first would hang or grow without limit.
  testing_support::TempDir temp;
  ASSERT_EQ(mkfifo(temp.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", temp.File("zero"));
  // Writes one byte and then stretches the file to the wanted size, which spares the test from
  // building that much data in memory. 100u << 20 is the 104857600 named in the expected error.
  const auto sized = [&](const char* name, std::uintmax_t size) {
    WriteAll(temp.File(name), Bytes{1});
    std::filesystem::resize_file(temp.File(name), size);
    return temp.File(name);
  };
  struct Case {
    std::string path;
    platform::ReadResult result;
    std::string reason;  // in the error, beside the path
  };
  // The last two rows pin the limit from both sides: a file of exactly kMaxFileBytes is read
  // whole, and one byte more is refused.
  const Case cases[] = {
      {temp.File("fifo"), platform::ReadResult::kFailed, "a named pipe (FIFO), not a plain file"},
      {temp.File("zero"), platform::ReadResult::kFailed, "a character device, not a plain file"},
      {sized("big", 100u << 20), platform::ReadResult::kFailed, "it is 104857600 bytes"},
      {sized("over", platform::kMaxFileBytes + 1), platform::ReadResult::kFailed,
       "it is " + std::to_string(platform::kMaxFileBytes + 1) + " bytes"},
      {sized("at", platform::kMaxFileBytes), platform::ReadResult::kWhole, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The child's memory is its own after the fork, so its error text has to travel back through a
    // pipe. The text is short enough to sit in the pipe's buffer, so the child can exit before the
    // parent reads.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
      Bytes bytes;
      std::string error;
      const platform::ReadResult result = platform::ReadFileBytes(c.path, bytes, &error);
      const bool named = error.find(c.path) != std::string::npos;
      // The error must name the path exactly when the read fails; a path in the error of a
      // successful read is wrong too.
      const bool right = result == c.result && named == (c.result == platform::ReadResult::kFailed);
      const std::string said = error;
      if (write(pipeFds[1], said.data(), said.size()) < 0) _exit(3);
      // _exit ends the child at once, without running the exit handlers or flushing the buffered
      // output it inherited from the test program.
      _exit(right ? 0 : 1);
    }
    // The parent must close its own copy of the write end. A pipe reports its end only when no
    // writer is left, so after a child that wrote nothing, as in the "at" case, the read below
    // would wait forever.
    close(pipeFds[1]);
    const int status = testing_support::AwaitExit(child, 60000);
    // A negative status is treated as a child that is still running. The comma puts both calls
    // under the if: the kill ends the child, and waitpid collects it so that no zombie remains.
    if (status < 0) kill(child, SIGKILL), waitpid(child, nullptr, 0);
    std::string said(4096, '\0');
    const ssize_t got = read(pipeFds[0], &said[0], said.size());
    said.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    close(pipeFds[0]);
    EXPECT_EQ(status, 0) << (status < 0 ? "the read hung" : said);
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
  }
}

// A file that its owner may not write was made read-only on purpose: it is not replaced
// through its folder, and it stays as it was, read-only.
TEST(PlatformFile, replaceOfReadOnlyFile_refusedSaysSoAndKeepsIt) {
  testing_support::TempDir temp;
  const std::string file = temp.File("kept.ini");
  WriteAll(file, Bytes{1, 2, 3});
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  std::string error;
  // Replacing a file through its folder needs write permission on the folder only, so the system
  // would allow it here. The refusal has to come from looking at the mode of the file itself.
  EXPECT_EQ(platform::ReplaceFileWhole(file, Bytes{9}, &error), platform::ReplaceResult::kReadOnly);
  // A position of 0 means that the error begins with this text; the chmod hint may stand anywhere
  // in it.
  EXPECT_EQ(error.find(file + " is read-only; nothing was saved"), 0u) << error;
  EXPECT_NE(error.find("chmod u+w " + file), std::string::npos) << error;
  EXPECT_EQ(ReadAll(file), (Bytes{1, 2, 3}));
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"kept.ini"});
}

TEST_F(ProjectFile, saveOverReadOnlyFile_showsTheReadOnlyTextNotTheDiskOne) {
  WriteAll(Project::FileName(), File(0, {}));
  ASSERT_EQ(chmod(Project::FileName().c_str(), 0400), 0);
  project.AddGlove("g", 1, 0);
  EXPECT_FALSE(project.Save());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].find(Project::FileName() + " is read-only; nothing was saved"), 0u)
      << messages.shown[0];
  EXPECT_EQ(ReadAll(Project::FileName()), File(0, {}));
}

TEST_F(ProjectFile, fileThatCannotBeRead_keepsGlovesSaysNothingAndTellsTheCaller) {
  // A folder cannot be read as a file even by root, so the failure does not depend on who runs the
  // test. The caller learns of it from the returned state alone, as no message may be shown.
  std::filesystem::create_directories(Project::FileName());  // a folder in its place
  project.AddGlove("kept", 1, 0);
  const Project::FileState state = project.Load();
  EXPECT_EQ(state.read, platform::ReadResult::kFailed);
  EXPECT_NE(state.error.find(Project::FileName()), std::string::npos) << state.error;
  ASSERT_EQ(project.gloves.size(), 1u);
  EXPECT_EQ(project.gloves[0].label, "kept");
  EXPECT_TRUE(messages.shown.empty());
}

// A project file kept elsewhere (by a dotfile manager) and linked into the config folder: a
// save changes the file the link points at, in its own folder, and the link stays.
TEST_F(ProjectFile, saveThroughSymbolicLink_replacesItsTargetAndKeepsTheLink) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::string target;  // what the link holds
    std::string file;    // the file it stands for
    bool targetExists;
  };
  // A relative target counts from the folder that holds the link, so ../../ climbs out of
  // config/zervo to the temporary folder. The second link points at a file that does not exist,
  // which the save must create instead of replacing the link.
  const Case cases[] = {
      {"relative", "../../dotfiles/zervo.ini", temp.File("dotfiles/zervo.ini"), true},
      {"absolute, to no file yet", temp.File("elsewhere/new.ini"), temp.File("elsewhere/new.ini"),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link of the round before and not its target. Without this, create_symlink would
    // fail on the name already in use; in the first round there is nothing to remove, which is no
    // error.
    fs::remove(Project::FileName());
    fs::create_directories(home.configFolder());
    fs::create_directories(fs::path(c.file).parent_path());
    if (c.targetExists) WriteAll(c.file, File(0, {}));
    fs::create_symlink(c.target, Project::FileName());

    project.Clear();
    project.AddGlove(c.name, 2, 1);
    ASSERT_TRUE(project.Save());
    EXPECT_TRUE(fs::is_symlink(Project::FileName()));
    EXPECT_EQ(fs::read_symlink(Project::FileName()).string(), c.target);
    EXPECT_EQ(ReadAll(c.file), Project::Serialize(project.gloves));
    EXPECT_EQ(FolderEntries(home.configFolder()), std::vector<std::string>{"zervo.ini"});
    // The target's folder must hold the target alone, so a temporary file made beside it has to be
    // gone as well.
    EXPECT_EQ(FolderEntries(fs::path(c.file).parent_path().string()),
              std::vector<std::string>{fs::path(c.file).filename().string()});
  }
}

TEST(PlatformFile, replaceThenRead_sameBytes) {
  testing_support::TempDir temp;
  Bytes big(200000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
  std::string error;
  ASSERT_TRUE(platform::ReplaceFileBytes(temp.File("f"), big, &error)) << error;
  Bytes back;
  ASSERT_EQ(platform::ReadFileBytes(temp.File("f"), back), platform::ReadResult::kWhole);
  EXPECT_EQ(back, big);
  // Writing nothing over 200000 bytes must leave an empty file, which reads as whole and not as
  // missing. The buffer still holds the big content, so the read has to clear it.
  ASSERT_TRUE(platform::ReplaceFileBytes(temp.File("f"), Bytes{}, &error)) << error;
  ASSERT_EQ(platform::ReadFileBytes(temp.File("f"), back), platform::ReadResult::kWhole);
  EXPECT_TRUE(back.empty());
}

TEST(PlatformFile, replaceOverFolder_falseWithSystemText) {
  testing_support::TempDir temp;
  // The folder is not empty, so the system cannot put a file in its place. The listing at the end
  // shows that the failed attempt left no temporary file behind.
  std::filesystem::create_directories(temp.File("target/inside"));
  std::string error;
  EXPECT_FALSE(platform::ReplaceFileBytes(temp.File("target"), Bytes{1}, &error));
  EXPECT_NE(error.find("target"), std::string::npos) << error;
  EXPECT_EQ(FolderEntries(temp.path()), std::vector<std::string>{"target"});
}

// ---- The reader on damaged files ----

struct BadFile {
  // Used as the name of the test instance, so it must be unique in the table and made of letters,
  // digits and underscores.
  const char* name;
  Bytes bytes;
  std::vector<std::string> labels;  // of the gloves that must be read
};

std::vector<BadFile> BadFiles() {
  const Bytes one = Entry(1, 3, 0, "one");
  const Bytes two = Entry(2, 4, 1, "two");
  auto cut = [](Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
  };
  // Each of the two entries takes 60 bytes: 16 for the numbers, 3 + 1 for the label and 40 for the
  // ranges. The second therefore starts at byte 64 and its label at byte 80; the cuts below count
  // from there.
  const Bytes good = File(2, {one, two});
  // A label length l takes l + 1 bytes, so 0x7FFFFFFF would overflow a 32-bit sum and -1 would
  // give zero bytes. After the length field of an "abc" entry 44 bytes remain: a length of 44 asks
  // for 45, one too many, while 43 takes all 44 and leaves none for the ranges. Either way the
  // entry is dropped, and the ones before it stay.
  return {
      {"zeroBytes", {}, {}},
      {"shortCount", {2, 0, 0}, {}},
      {"countZero_entriesIgnored", File(0, {one}), {}},
      {"negativeCount", File(-1, {one, two}), {}},
      {"mostNegativeCount", File(-2147483647 - 1, {one}), {}},
      {"countLargerThanEntries", File(5, {one, two}), {"one", "two"}},
      {"hugeCount", File(2147483647, {one}), {"one"}},
      {"cutInSecondId", cut(good, 4 + one.size() + 2), {"one"}},
      {"cutInSecondLabel", cut(good, 4 + one.size() + 16 + 1), {"one"}},
      {"cutBeforeSecondZeroByte", cut(good, 4 + one.size() + 16 + 3), {"one"}},
      {"cutInSecondRanges", cut(good, good.size() - 3), {"one"}},
      {"labelLengthMax", File(2, {one, Entry(2, 4, 1, "two", 0, 0, 0x7FFFFFFF)}), {"one"}},
      {"labelLengthMinusOne", File(2, {one, Entry(2, 4, 1, "two", 0, 0, -1)}), {"one"}},
      {"labelLengthMinusTwo", File(2, {one, Entry(2, 4, 1, "two", 0, 0, -2)}), {"one"}},
      {"labelLengthMostNegative",
       File(2, {one, Entry(2, 4, 1, "", 0, 0, -2147483647 - 1)}),
       {"one"}},
      // l + 1 is one byte more than the rest of the file holds.
      {"labelLengthOnePastFileEnd", File(1, {Entry(1, 3, 0, "abc", 0, 0, 3 + 1 + 40)}), {}},
      {"labelLengthEatsTheRanges", File(1, {Entry(1, 3, 0, "abc", 0, 0, 3 + 40)}), {}},
      // The byte after the label is not zero: the label keeps its l + 1 bytes, nothing more.
      {"labelWithoutZeroByte",
       File(2, {Entry(1, 3, 0, "one", 0, 0, 3, 'X'), two}),
       {"oneX", "two"}},
      {"labelWithoutZeroAtFileEnd", cut(File(1, {Entry(1, 3, 0, "one")}), 4 + 16 + 3), {}},
      {"zeroInsideLabel", File(1, {Entry(1, 3, 0, std::string("ab\0cd", 5))}), {"ab"}},
      {"trailingBytes",
       [&] {
         Bytes b = File(1, {one});
         b.insert(b.end(), {1, 2, 3});
         return b;
       }(),
       {"one"}},
  };
}

class ProjectReader : public ::testing::TestWithParam<BadFile> {};

TEST_P(ProjectReader, damagedFile_keepsEntriesBeforeTheDamage) {
  // An exact-size heap copy, so that a read past the end is seen by the address sanitizer.
  const Bytes& source = GetParam().bytes;
  const Bytes bytes(source.begin(), source.end());
  DataGloves gloves;
  Project::Parse(bytes, gloves);
  // Stops the test when the counts differ, so the loop below cannot index past the expected
  // labels.
  ASSERT_EQ(gloves.size(), GetParam().labels.size());
  for (std::size_t i = 0; i < gloves.size(); ++i) EXPECT_EQ(gloves[i].label, GetParam().labels[i]);
}

INSTANTIATE_TEST_SUITE_P(BadFiles, ProjectReader, ::testing::ValuesIn(BadFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProjectReaderCuts, everyCutLength_keepsExactlyTheWholeEntries) {
  const Bytes one = Entry(1, 3, 0, "first");
  const Bytes two = Entry(2, 5, 1, "");
  const Bytes three = Entry(3, 7, 0, "third glove");
  const Bytes good = File(3, {one, two, three});
  for (std::size_t size = 0; size <= good.size(); ++size) {
    SCOPED_TRACE(size);
    const Bytes bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
    DataGloves gloves;
    Project::Parse(bytes, gloves);
    std::size_t whole = 0;
    // Works out the expected count separately from the parser. The entries take 62, 57 and 68
    // bytes, so they end at 66, 123 and 191: a cut at 122 keeps one glove, and a cut at 123 keeps
    // two.
    std::size_t end = 4;
    for (const Bytes* entry : {&one, &two, &three}) {
      end += entry->size();
      if (end <= size) ++whole;
    }
    ASSERT_EQ(gloves.size(), whole);
    for (std::size_t i = 0; i < whole; ++i) {
      EXPECT_EQ(gloves[i].id, static_cast<std::int32_t>(i + 1));
      // The last finger holds the final pair of an entry: 100 + 4 and 900 - 4. Right values here
      // show that the reader was still in step at the end of the entry.
      EXPECT_EQ(gloves[i].fmin[4], 104);
      EXPECT_EQ(gloves[i].fmax[4], 896);
    }
  }
}

// Damage does not cancel a load: the old glove is replaced even though only the first of the three
// announced entries can be read.
TEST_F(ProjectFile, loadOfDamagedFile_keepsEntriesBeforeTheDamage) {
  WriteAll(Project::FileName(),
           File(3, {Entry(1, 3, 0, "one"), Entry(2, 4, 1, "two", 0, 0, 0x7FFFFFFF)}));
  project.AddGlove("old", 1, 0);
  project.Load();
  ASSERT_EQ(project.gloves.size(), 1u);
  EXPECT_EQ(project.gloves[0].label, "one");
  EXPECT_EQ(project.gloves[0].comport, 3);
}

TEST_F(ProjectFile, loadOfEmptyFile_clearsGloves) {
  WriteAll(Project::FileName(), Bytes{});
  project.AddGlove("old", 1, 0);
  project.Load();
  EXPECT_TRUE(project.gloves.empty());
}

}  // namespace
