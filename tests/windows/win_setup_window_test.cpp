// The set-up window in-process under Wine, on the Linux peer's simulated glove reached as COM<n>
// through $WINEPREFIX/dosdevices/com<n>: the glove list with the system's ports, Add from the
// ports of the Wine prefix (the same file as zervo-project.exe add --port n), and calibration
// (a sweep, then Save, widens the ranges through the store; Cancel leaves the file byte for
// byte). Dialogs run in their real modal loops, driven by a scripted user from a timer.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "glove/project.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "tests/setup_window/setup_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/windows/unix_command.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/glove_stream.h"
#include "tools/sim/sim_glove.h"
#include "tools/trevani-setup/add_dialog.h"
#include "tools/trevani-setup/calibrate_dialog.h"
#include "tools/trevani-setup/glove_picture.h"
#include "tools/trevani-setup/setup_frame.h"

#ifndef ZERVO_PROJECT_EXE
#error "ZERVO_PROJECT_EXE: the path of zervo-project.exe"
#endif

namespace {

namespace fs = std::filesystem;
using setup_test::FileBytes;
using setup_test::NoMessages;
using setup_test::Press;
using setup_test::ReadText;
using setup_test::RunFor;
using setup_test::RunUntil;
using setup_test::Status;
using testing::HasSubstr;

// The values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: the COM ports that the system lists.
std::set<std::string> SerialCommPorts() {
  std::set<std::string> ports;
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return ports;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameSize = sizeof name;
    char data[256];
    DWORD dataSize = sizeof data - 1;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, i, name, &nameSize, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataSize);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    data[dataSize] = '\0';
    ports.insert(data);
  }
  RegCloseKey(key);
  return ports;
}

// The COM links in the prefix's dosdevices folder that point at something, by their Windows
// names ("COM7"). A link left pointing at nothing (a glove's terminal gone) is no port: the
// system does not show it.
std::set<std::string> DosDevicePorts() {
  std::set<std::string> ports;
  int status = -1;
  std::string output;
  const std::string command = "find -L '" + wine_test::WinePrefix() +
                              "/dosdevices' -maxdepth 1 -name 'com*' ! -type l -printf '%f\\n'";
  if (!wine_test::RunUnixCommand(command, status, output) || status != 0) {
    ADD_FAILURE() << command << ": " << output;
    return ports;
  }
  std::istringstream lines(output);
  for (std::string name; std::getline(lines, name);) {
    if (name.size() < 4 || name.compare(0, 3, "com") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos)
      continue;
    ports.insert("COM" + name.substr(3));
  }
  return ports;
}

// "/path/to/program" as Wine's drive Z: sees it; a Windows path stays as it is.
std::string WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string dos = "Z:" + path;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  return dos;
}

// Runs the Windows program's command line to its end, its output into the file `out`; succeeds
// when it exits 0. A failure says what went wrong (not started, not ended within 30 seconds, or
// its exit status, with Windows' error codes) followed by the program's output. `silent`: it
// failed without a word, or never started.
::testing::AssertionResult RunProgramOnce(const std::string& commandLine, const std::string& out,
                                          bool& silent) {
  silent = false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE output = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE)
    return ::testing::AssertionFailure() << "cannot make " << out << ": error " << GetLastError();
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;
  const bool started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  const DWORD startError = GetLastError();
  CloseHandle(output);
  if (!started) {
    silent = true;
    return ::testing::AssertionFailure() << "not started: error " << startError << ": " << line;
  }
  CloseHandle(process.hThread);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  const DWORD waited = WaitForSingleObject(process.hProcess, 30000);
  DWORD status = 0;
  if (waited != WAIT_OBJECT_0) {
    const DWORD waitError = GetLastError();
    TerminateProcess(process.hProcess, 1);
    result = ::testing::AssertionFailure()
             << "not ended within 30 s (wait " << waited << ", error " << waitError << ")";
  } else if (!GetExitCodeProcess(process.hProcess, &status)) {
    result = ::testing::AssertionFailure() << "no exit status: error " << GetLastError();
  } else if (status != 0) {
    result = ::testing::AssertionFailure()
             << "exit status " << status << " (0x" << std::hex << status << std::dec << ")";
  }
  CloseHandle(process.hProcess);
  if (result) return result;
  const std::string said = ReadText(out);
  silent = said.empty();
  return result << "; its output:\n" << said;
}

// As RunProgramOnce, once more when the first run failed without a word: zervo-project says why
// whenever it fails, but on a busy machine Wine now and then starts no process, or one that
// ends without a word.
::testing::AssertionResult ProgramSucceeds(const std::string& commandLine, const std::string& out) {
  bool silent = false;
  ::testing::AssertionResult first = RunProgramOnce(commandLine, out, silent);
  if (first || !silent) return first;
  std::printf("run again, the first ended without a word (%s): %s\n", first.message(),
              commandLine.c_str());
  return RunProgramOnce(commandLine, out, silent);
}

// The sweep of a hand that opens and closes: fingers 1 to 4 between known readings, finger 5
// all but still. Two slow cycles (each end held a quarter of a cycle, so that the ten-sample
// average takes it in whole whatever the pace of the packets), then the middle.
constexpr int kLow[] = {300, 100, 200, 50, 500};
constexpr int kHigh[] = {800, 600, 900, 450, 510};
sim::RawSample Sweep(double seconds) {
  const double triangle = std::fabs(std::fmod(seconds / 2, 1.0) * 2 - 1);
  const double phase = seconds < 4 ? std::min(1.0, std::max(0.0, 2 * triangle - 0.5)) : 0.5;
  sim::RawSample sample;
  for (int f = 0; f < 5; ++f) sample.fingers[f] = kLow[f] + (kHigh[f] - kLow[f]) * phase;
  return sample;
}

// The simulated glove on the Linux peer's pseudo-terminal, reached as COM<n>.
using WineGlove = setup_test::LinkedGlove;

sim::RawSample Resting(double) {
  sim::RawSample sample;
  sample.fingers = {200, 200, 200, 200, 200};
  return sample;
}

// The project file has its one place, the Windows directory: each case starts without one and
// takes its own away again.
class WineSetupWindow : public setup_test::SetupFrameTest {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "run under Wine with WINEPREFIX set";
    fs::remove(Project::FileName());
  }
  void TearDown() override {
    CloseFrame();
    std::error_code ec;
    fs::remove(Project::FileName(), ec);
  }
};

// ---- the gloves ------------------------------------------------------------------------------

// Each glove with its COM port; the device column tells a port that the system has from one
// that it has not (no link stands behind a port here).
TEST_F(WineSetupWindow, window_listsTheGloves_withTheSystemsPorts) {
  WineGlove glove(6, Resting);
  AddToProject("Right glove", 6, 0);
  AddToProject("Nowhere", 41, 1);
  SetupFrame& frame = Open();
  EXPECT_EQ(frame.GetTitle(), "Trevani Glove Set-up");
  wxListCtrl* list = frame.gloveList();
  ASSERT_EQ(list->GetItemCount(), 2);
  EXPECT_EQ(list->GetItemText(0, 0), "Right glove");
  EXPECT_EQ(list->GetItemText(0, 1), "Right");
  EXPECT_EQ(list->GetItemText(0, 2), "COM6");
  EXPECT_NE(list->GetItemText(0, 3), "(no device)");
  EXPECT_FALSE(list->GetItemText(0, 3).empty());
  EXPECT_EQ(list->GetItemText(1, 1), "Left");
  EXPECT_EQ(list->GetItemText(1, 2), "COM41");
  EXPECT_EQ(list->GetItemText(1, 3), "(no device)");
  for (long r = 0; r < 2; ++r) EXPECT_EQ(list->GetItemText(r, 4), "not open");
  EXPECT_FALSE(frame.calibrateButton()->IsEnabled());

  // The live view opens COM6 as a run does and the glove streams into the picture.
  frame.SelectRow(0);
  ASSERT_TRUE(RunUntil([&] { return frame.picture()->snapshot().packets > 10; }, 10000))
      << Status(frame);
  EXPECT_EQ(list->GetItemText(0, 4), "yes");
  EXPECT_THAT(Status(frame), HasSubstr("COM6 is open"));
  EXPECT_NEAR(frame.picture()->snapshot().raw[0], 200, 1);
}

// ---- add -------------------------------------------------------------------------------------

// The dialog lists every port of the Wine prefix (those of SERIALCOMM and the dosdevices links,
// one of them the glove's); the glove's port answers, its number comes with it, and Add writes the
// file that zervo-project.exe add --port writes for the same answers, with no link anywhere.
TEST_F(WineSetupWindow, add_listsThePrefixsPorts_registersCOMnAsZervoProjectAdd) {
  constexpr int kPort = 7;
  AddToProject("Older glove", 1, 0);
  const std::string before = ReadText(Project::FileName());
  WineGlove glove(kPort, Resting);
  // The ports of the prefix: those the system lists, and the links beside its drives (among
  // them the glove's).
  std::set<std::string> expected = SerialCommPorts();
  const std::set<std::string> linked = DosDevicePorts();
  expected.insert(linked.begin(), linked.end());
  ASSERT_EQ(linked.count("COM" + std::to_string(kPort)), 1u);
  SetupFrame& frame = Open();

  AddThroughDialog(frame, kPort, "Desk glove", 1, [&](AddDialog& dialog, long& row) {
    // The ports as the list shows them, each once.
    std::set<std::string> listed;
    long found = -1;
    for (long r = 0; r < dialog.deviceList()->GetItemCount(); ++r) {
      const std::string port = dialog.deviceList()->GetItemText(r, 0).utf8_string();
      EXPECT_TRUE(listed.insert(port).second) << port << " is listed twice";
      if (port == "COM" + std::to_string(kPort)) found = r;
    }
    EXPECT_EQ(listed, expected);
    ASSERT_GE(found, 0) << "the glove's port is listed";
    EXPECT_EQ(dialog.devices()[found].linkedPort, kPort);
    EXPECT_EQ(dialog.deviceList()->GetItemText(found, 2), "a glove answered");
    EXPECT_FALSE(dialog.portNumber()->IsEnabled()) << "the number is the port's own";
    row = found;
  });
  const std::vector<std::uint8_t> windowBytes = FileBytes(Project::FileName());

  ASSERT_EQ(frame.gloveList()->GetItemCount(), 2);
  EXPECT_EQ(frame.gloveList()->GetItemText(1, 0), "Desk glove");
  EXPECT_EQ(frame.gloveList()->GetItemText(1, 2), "COM7");
  ASSERT_NE(frame.Selected(), nullptr);
  EXPECT_EQ(frame.Selected()->id, 2);
  EXPECT_THAT(Status(frame), HasSubstr("Added glove 2 \"Desk glove\" on COM7."));
  EXPECT_FALSE(fs::exists(platform::ConfigPath("ports"))) << "no port link is made";

  // zervo-project.exe add with the same answers, from the same file.
  CloseFrame();
  std::ofstream(Project::FileName(), std::ios::binary | std::ios::trunc) << before;
  const std::string command =
      "\"" + WindowsPath(ZERVO_PROJECT_EXE) + "\" add \"Desk glove\" --port 7 --hand left";
  ASSERT_TRUE(ProgramSucceeds(command, temp.File("add.txt")));
  EXPECT_EQ(windowBytes, FileBytes(Project::FileName()));
}

// ---- another writer meanwhile ----------------------------------------------------------------

// zervo-project.exe adds a glove while the window is open: the window's Remove and Add keep it,
// byte for byte, and the window's glove takes the id after it.
TEST_F(WineSetupWindow, removeAndAdd_keepGloveAddedMeanwhileByZervoProjectExe) {
  constexpr int kPort = 7;
  AddToProject("Glove A", 1, 0);
  WineGlove glove(kPort, Resting);
  SetupFrame& frame = Open();
  const std::string tool = "\"" + WindowsPath(ZERVO_PROJECT_EXE) + "\" ";
  ASSERT_TRUE(ProgramSucceeds(tool + "add \"Glove B\" --port 2 --hand left", temp.File("b.txt")));
  const std::vector<std::uint8_t> withB = FileBytes(Project::FileName());
  // B's entry: all of the file after the count and A's entry (4 + 57 + 7 bytes).
  const std::vector<std::uint8_t> entryB(withB.begin() + 4 + 57 + 7, withB.end());

  frame.SelectRow(0);
  ASSERT_TRUE(RunUntil([&] { return frame.Selected() && frame.Selected()->id == 1; }));
  wxTEST_DIALOG(Press(frame.removeButton()), wxExpectModal<wxMessageDialog>(wxID_YES));
  EXPECT_THAT(Status(frame), HasSubstr("Removed glove 1."));
  std::vector<std::uint8_t> file = FileBytes(Project::FileName());
  ASSERT_GE(file.size(), entryB.size());
  EXPECT_EQ(std::vector<std::uint8_t>(file.end() - entryB.size(), file.end()), entryB)
      << "glove B is kept byte for byte";
  EXPECT_EQ(file[0], 1) << "one glove left";

  ASSERT_TRUE(ProgramSucceeds(tool + "add \"Glove C\" --port 3 --hand right", temp.File("c.txt")));
  AddThroughDialog(frame, kPort, "Window glove", 0, [&](AddDialog& dialog, long& row) {
    for (long r = 0; r < dialog.deviceList()->GetItemCount(); ++r)
      if (dialog.deviceList()->GetItemText(r, 0) == "COM7") row = r;
  });
  NoMessages messages;
  Project after(messages);
  after.Load();
  ASSERT_EQ(after.gloves.size(), 3u);
  EXPECT_EQ(after.gloves[0].label, "Glove B");
  EXPECT_EQ(after.gloves[1].label, "Glove C");
  EXPECT_EQ(after.gloves[2].label, "Window glove");
  EXPECT_EQ(after.gloves[2].id, 4) << "the window's glove took an id that was taken";
}

// ---- calibrate -------------------------------------------------------------------------------

class WineSetupCalibrate : public WineSetupWindow {
 protected:
  static constexpr int kPort = 8;
  void SetUp() override {
    WineSetupWindow::SetUp();
    AddToProject("Swept", kPort, 1);
    AddToProject("Other", 9, 0);
  }
};

TEST_F(WineSetupCalibrate, sweepThenSave_widensTheRangesThroughTheStore) {
  WineGlove glove(kPort, Sweep);
  SetupFrame& frame = Open();
  CalibrateFirstGlove(frame, 450, [](CalibrateDialog& dialog) {
    EXPECT_EQ(dialog.rangeList()->GetItemText(0, 1), "0-1024");
    EXPECT_THAT(dialog.rangeList()->GetItemText(4, 3).utf8_string(), HasSubstr("fewer than 50"));
    Press(dialog.saveButton());
  });
  EXPECT_THAT(Status(frame), HasSubstr("Saved the new finger ranges of glove 1."));

  NoMessages messages;
  Project saved(messages);
  ASSERT_EQ(saved.Load().read, platform::ReadResult::kWhole);
  ASSERT_EQ(saved.gloves.size(), 2u);
  const DataGlove& swept = saved.gloves[0];
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE("finger " + std::to_string(f + 1));
    EXPECT_NEAR(swept.fmin[f], kLow[f], 3);
    EXPECT_NEAR(swept.fmax[f], kHigh[f], 3);
  }
  EXPECT_EQ(swept.fmin[4], 0) << "finger 5 hardly moved: its old range is kept";
  EXPECT_EQ(swept.fmax[4], 1024);
  EXPECT_EQ(saved.gloves[1].fmin[0], 0) << "the other glove is left as it was";
  EXPECT_EQ(saved.gloves[1].fmax[0], 1024);
  EXPECT_EQ(swept.comport, kPort);
  EXPECT_EQ(swept.type, 1);
}

TEST_F(WineSetupCalibrate, cancelAfterTheSweep_leavesTheFileByteForByte) {
  const std::string before = ReadText(Project::FileName());
  WineGlove glove(kPort, Sweep);
  SetupFrame& frame = Open();
  CalibrateFirstGlove(frame, 200, [](CalibrateDialog& dialog) {
    EXPECT_TRUE(dialog.saveButton()->IsEnabled());
    Press(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_CANCEL)));
  });
  EXPECT_EQ(ReadText(Project::FileName()), before);
  EXPECT_THAT(Status(frame), HasSubstr("were not changed"));
}

}  // namespace
