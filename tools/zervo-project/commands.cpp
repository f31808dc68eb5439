#include "tools/zervo-project/commands.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "glove/label_text.h"
#include "platform/file.h"
#include "platform/serial_port.h"
#include "tools/zervo-project/port_link.h"

namespace {

namespace fs = std::filesystem;

std::string PortName(std::int32_t comport) { return "COM" + std::to_string(comport); }

const char* Hand(std::int32_t type) { return type != 0 ? "Left" : "Right"; }

std::string Ranges(const DataGlove& glove) {
  std::string text;
  for (int f = 0; f < DataGlove::kFingers; ++f) {
    if (f) text += ' ';
    text += std::to_string(glove.fmin[f]) + "-" + std::to_string(glove.fmax[f]);
  }
  return text;
}

// The device the port stands for, and where its link points when it is one.
std::string DeviceOf(std::int32_t comport) {
  const std::string device = platform::ResolvePortDevice(PortName(comport));
  if (device.empty()) return "(no device)";
  std::error_code ec;
  const fs::path target = fs::read_symlink(device, ec);
  return ec ? device : device + " -> " + target.string();
}

}  // namespace

void WarnIfDamaged(const Project& project) {
  std::vector<std::uint8_t> bytes;
  if (!platform::ReadFileBytes(Project::FileName(), bytes)) return;
  if (Project::Serialize(project.gloves) == bytes) return;
  std::fprintf(stderr,
               "zervo-project: warning: %s is damaged; only the %zu gloves before the damage "
               "were read, and a change saves only those\n",
               Project::FileName().c_str(), project.gloves.size());
}

int ListGloves(const Project& project) {
  if (project.gloves.empty()) {
    std::printf("No gloves in %s\n", Project::FileName().c_str());
    return 0;
  }
  for (std::size_t i = 0; i < project.gloves.size(); ++i) {
    const DataGlove& glove = project.gloves[i];
    if (i) std::printf("\n");
    std::printf("Glove %d: %s\n", static_cast<int>(glove.id),
                LabelText(glove.label).utf8_str().data());
    std::printf("  hand:    %s\n", Hand(glove.type));
    std::printf("  port:    %s -> %s\n", PortName(glove.comport).c_str(),
                DeviceOf(glove.comport).c_str());
    std::printf("  fingers: %s\n", Ranges(glove).c_str());
  }
  return 0;
}

int AddGlove(Project& project, const Request& request) {
  std::string error;
  if (!request.device.empty() && !PortLinkAllowed(request.port, error)) {
    std::fprintf(stderr, "zervo-project: %s\n", error.c_str());
    return 1;
  }
  // The file holds Windows-1252 bytes; a label typed on a UTF-8 terminal is converted, and one
  // that is no UTF-8 at all is stored as the bytes given.
  const wxString typed = wxString::FromUTF8(request.label);
  const std::string label =
      typed.empty() && !request.label.empty() ? request.label : LabelBytes(typed);
  const DataGlove& glove = project.AddGlove(label, request.port, request.type);
  if (!project.Save()) return 1;
  std::printf("Added glove %d: %s hand on %s\n", static_cast<int>(glove.id), Hand(glove.type),
              PortName(glove.comport).c_str());
  if (request.device.empty()) return 0;

  std::string previous;
  if (!MakePortLink(request.port, request.device, previous, error)) {
    std::fprintf(stderr, "zervo-project: the glove was added, but %s\n", error.c_str());
    return 1;
  }
  const std::string port = PortName(request.port);
  if (!previous.empty()) std::printf("%s pointed at %s before\n", port.c_str(), previous.c_str());
  std::printf("%s is now %s\n", port.c_str(), DeviceOf(request.port).c_str());
  return 0;
}

int RemoveGlove(Project& project, std::int32_t id) {
  if (!project.RemoveGlove(id)) {
    std::fprintf(stderr, "zervo-project: no glove with id %d\n", static_cast<int>(id));
    return 1;
  }
  if (!project.Save()) return 1;
  std::printf("Removed glove %d\n", static_cast<int>(id));
  return 0;
}
