// The autostart entry of an XDG desktop (GNOME, KDE, Xfce; sway and other compositors through
// a tool that reads these entries).
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/file.h"
#include "setup/autostart.h"

namespace {

std::string AutostartFile() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder;
  if (config && *config == '/') {
    folder = config;
  } else {
    const char* home = std::getenv("HOME");
    folder = std::string(home ? home : "") + "/.config";
  }
  return folder + "/autostart/trevani.desktop";
}

// One argument of an Exec line: quoted when it holds anything but plain characters, with the
// characters that the quotes do not cover escaped; then '%' doubled (no field codes) and '\'
// doubled (the file's own string escape).
std::string ExecArgument(const std::string& text) {
  bool plain = !text.empty();
  for (char c : text)
    plain &= std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+", c) != nullptr;
  std::string quoted;
  if (plain) {
    quoted = text;
  } else {
    quoted = "\"";
    for (char c : text) {
      if (std::strchr("\"`$\\", c)) quoted += '\\';
      quoted += c;
    }
    quoted += "\"";
  }
  std::string line;
  for (char c : quoted) {
    if (c == '%') line += '%';
    if (c == '\\') line += '\\';
    line += c;
  }
  return line;
}

// The first argument of an Exec line, with the file's string escape and the command line's
// quoting taken off (the inverse of ExecArgument).
std::string ExecProgram(const std::string& exec) {
  std::string line;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
    line += exec[i];
  }
  std::string program;
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    for (i = 1; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      program += line[i];
    }
  } else {
    while (i < line.size() && line[i] != ' ') program += line[i++];
  }
  std::string unfielded;
  for (std::size_t k = 0; k < program.size(); ++k) {
    if (program[k] == '%' && k + 1 < program.size() && program[k + 1] == '%') ++k;
    unfielded += program[k];
  }
  return unfielded;
}

bool Runnable(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && access(path.c_str(), X_OK) == 0;
}

const char kLabelKey[] = "X-Trevani-Glove-Label=";

// The label's bytes as hexadecimal digits: the file is UTF-8 and a label need not be.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

std::optional<std::string> FromHex(const std::string& text) {
  if (text.size() % 2) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    char* end = nullptr;
    const long value = std::strtol(pair.c_str(), &end, 16);
    if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// A path as a desktop entry's string value: its backslashes escaped.
std::string TryExecValue(const std::string& path) {
  std::string value;
  for (char c : path) value += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return value;
}

}  // namespace

std::string SessionProgramPath(const std::string& program) {
  if (program.empty()) return std::string();
  if (program.find('/') != std::string::npos) return Runnable(program) ? program : std::string();
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
    if (Runnable(candidate)) return candidate;
  }
  return std::string();
}

std::string TrevaniProgram() {
  std::vector<char> self(4096);
  const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
  if (n > 0) {
    const std::filesystem::path beside =
        std::filesystem::path(std::string(self.data(), static_cast<std::size_t>(n))).parent_path() /
        "trevani";
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  return "trevani";
}

std::optional<AutostartEntry> ReadAutostart() {
  std::ifstream in(AutostartFile());
  if (!in) return std::nullopt;
  AutostartEntry entry;
  entry.where = AutostartFile();
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(kLabelKey, 0) == 0)
      entry.gloveLabel = FromHex(line.substr(sizeof kLabelKey - 1));
    if (line.rfind("Exec=", 0) != 0) continue;
    entry.command = line.substr(5);
    entry.program = ExecProgram(entry.command);
    entry.gloveId = StartedGloveId(entry.command);
  }
  return entry;
}

AutostartChange SetAutostart(const DataGlove& glove) {
  std::ostringstream text;
  text << "[Desktop Entry]\n"
       << "Type=Application\n"
       << "Name=Trevani\n"
       << "Comment=The data glove as the pointer, from the start of the session\n"
       << "Exec=" << ExecArgument(TrevaniProgram()) << " --start " << glove.id
       << "\n"
       // Once the program is removed (a purge leaves the user's files) the session skips the
       // entry instead of failing to start it at each login.
       << "TryExec=" << TryExecValue(TrevaniProgram()) << "\n"
       << "Icon=trevani\n"
       << "Terminal=false\n"
       << kLabelKey << Hex(glove.label) << "\n"
       << "X-GNOME-Autostart-enabled=true\n";
  const std::string content = text.str();
  AutostartChange change;
  change.where = AutostartFile();
  if (platform::ReplaceFileBytes(
          change.where, std::vector<std::uint8_t>(content.begin(), content.end()), &change.error))
    change.outcome = AutostartChange::Outcome::kDone;
  return change;
}

AutostartChange RemoveAutostart() {
  AutostartChange change;
  change.where = AutostartFile();
  std::error_code error;
  if (std::filesystem::remove(change.where, error))
    change.outcome = AutostartChange::Outcome::kDone;
  else if (!error)
    change.outcome = AutostartChange::Outcome::kNoEntry;
  else
    change.error = error.message();
  return change;
}
