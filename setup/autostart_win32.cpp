// The autostart entry on Windows: the value "Trevani" under the user's Run key, which the
// session runs at each login.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "setup/autostart.h"

namespace {

const char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kValue[] = "Trevani";
const char kWhere[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Trevani";

// The label of the glove the entry was made for, beside it in the program's own key: a value
// under the Run key would be run too.
const char kOwnKey[] = "Software\\Trevani";
const char kLabelValue[] = "AutostartGloveLabel";

std::string SystemText(LONG code) {
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 static_cast<DWORD>(code), 0, text, sizeof text, nullptr);
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s.empty() ? "error " + std::to_string(code) : s;
}

// The program of a Run key's command line: in quotes, or up to the first space.
std::string CommandProgram(const std::string& command) {
  if (!command.empty() && command[0] == '"') {
    const auto end = command.find('"', 1);
    return command.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return command.substr(0, command.find(' '));
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// `name` in the folders of PATH, by its absolute path; empty when it is in none.
std::string OnThePath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || !*path) return std::string();
  std::vector<char> found(MAX_PATH * 4);
  const DWORD n = SearchPathA(path, name.c_str(), ".exe", static_cast<DWORD>(found.size()),
                              found.data(), nullptr);
  if (n == 0 || n >= found.size()) return std::string();
  return std::string(found.data(), n);
}

std::optional<std::string> ReadLabel() {
  char data[1024] = {};
  DWORD size = sizeof data;
  DWORD type = 0;
  if (RegGetValueA(HKEY_CURRENT_USER, kOwnKey, kLabelValue, RRF_RT_REG_BINARY, &type, data,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::string(data, size);
}

void WriteLabel(const std::string& label) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kOwnKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, kLabelValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(label.data()),
                 static_cast<DWORD>(label.size()));
  RegCloseKey(key);
}

void DeleteLabel() { RegDeleteKeyValueA(HKEY_CURRENT_USER, kOwnKey, kLabelValue); }

// Deletes the Run value; the system's code (ERROR_FILE_NOT_FOUND: there was none).
LONG DeleteRunValue() {
  HKEY key = nullptr;
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  if (result == ERROR_SUCCESS) {
    result = RegDeleteValueA(key, kValue);
    RegCloseKey(key);
  }
  if (result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) DeleteLabel();
  return result;
}

}  // namespace

std::string TrevaniProgram() {
  std::vector<char> self(MAX_PATH * 4);
  const DWORD n = GetModuleFileNameA(nullptr, self.data(), static_cast<DWORD>(self.size()));
  std::string path(self.data(), n);
  const auto slash = path.find_last_of("\\/");
  const std::string beside =
      (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "trevani.exe";
  if (IsFile(beside)) return beside;
  // Not a bare name, whose lookup would depend on the folders searched at login: the path now.
  return OnThePath("trevani.exe");
}

std::string SessionProgramPath(const std::string& program) {
  if (program.empty()) return std::string();
  if (program.find_first_of("\\/:") != std::string::npos)
    return IsFile(program) ? program : std::string();
  return OnThePath(program);
}

std::optional<AutostartEntry> ReadAutostart() {
  char data[2048] = {};
  DWORD size = sizeof data - 1;
  DWORD type = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return std::nullopt;
  const LONG read =
      RegQueryValueExA(key, kValue, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  AutostartEntry entry;
  entry.where = kWhere;
  entry.command = data;
  entry.program = CommandProgram(entry.command);
  entry.gloveId = StartedGloveId(entry.command);
  entry.gloveLabel = ReadLabel();
  return entry;
}

AutostartChange SetAutostart(const DataGlove& glove) {
  AutostartChange change;
  change.where = kWhere;
  const std::string program = TrevaniProgram();
  if (program.empty()) {
    change.outcome = AutostartChange::Outcome::kNoProgram;
    return change;
  }
  // A path in quotes: Windows paths cannot hold a quote themselves.
  const std::string command = "\"" + program + "\" --start " + std::to_string(glove.id);
  HKEY key = nullptr;
  LONG result = RegCreateKeyExA(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                &key, nullptr);
  if (result == ERROR_SUCCESS) {
    result = RegSetValueExA(key, kValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                            static_cast<DWORD>(command.size() + 1));
    RegCloseKey(key);
  }
  if (result != ERROR_SUCCESS) {
    change.error = SystemText(result);
    return change;
  }
  WriteLabel(glove.label);
  change.outcome = AutostartChange::Outcome::kDone;
  return change;
}

AutostartChange RemoveAutostart() {
  AutostartChange change;
  change.where = kWhere;
  const LONG result = DeleteRunValue();
  if (result == ERROR_SUCCESS)
    change.outcome = AutostartChange::Outcome::kDone;
  else if (result == ERROR_FILE_NOT_FOUND)
    change.outcome = AutostartChange::Outcome::kNoEntry;
  else
    change.error = SystemText(result);
  return change;
}
