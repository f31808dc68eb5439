// Windows' serial ports for detect: the ports that the serial drivers enter under
// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, the COM names that the object manager knows beside them,
// and under Wine the ports of the prefix (links dosdevices/comN, which the system only learns
// of at its start); each once, by number, with the friendly name that SetupAPI has for it.
#include <windows.h>
// After windows.h.
#include <devguid.h>
#include <setupapi.h>

#include <map>
#include <vector>

#include "link/serial_link.h"
#include "setup/com_port_name.h"
#include "setup/detect.h"
#include "setup/device_listing.h"

namespace setup {

namespace {

enum class PortKind { kUnknown, kBuiltIn, kModem, kOther };

struct Port {
  PortKind kind = PortKind::kUnknown;
  std::string friendlyName;
};

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], size, nullptr, nullptr);
  utf8.resize(static_cast<std::size_t>(size - 1));
  return utf8;
}

// The serial driver's device name says what sits behind the port: the built-in ports'
// driver names them \Device\Serial<n>, the USB modem-class driver \Device\USBSER<n>; an
// adapter's own driver has a name of its own.
PortKind KindOf(const std::string& deviceName) {
  const auto startsWith = [&](const char* prefix) {
    return _strnicmp(deviceName.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
  };
  if (startsWith("\\Device\\Serial")) return PortKind::kBuiltIn;
  if (startsWith("\\Device\\USBSER")) return PortKind::kModem;
  return PortKind::kOther;
}

void AddSerialCommPorts(std::map<std::int32_t, Port>& ports) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    wchar_t data[64];
    DWORD nameLength = 256, dataBytes = sizeof data - sizeof(wchar_t), type = 0;
    const LONG result = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
    if (result == ERROR_MORE_DATA) continue;  // no COM name is that long
    if (result != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    data[dataBytes / sizeof(wchar_t)] = L'\0';
    const std::int32_t number = ComPortNumber(Utf8(data));
    if (number) ports[number].kind = KindOf(Utf8(name));
  }
  RegCloseKey(key);
}

void AddDosDevicePorts(std::map<std::int32_t, Port>& ports) {
  std::vector<char> names(64 * 1024);
  for (;;) {
    const DWORD length = QueryDosDeviceA(nullptr, names.data(), static_cast<DWORD>(names.size()));
    if (length != 0) {
      names.resize(length);
      break;
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() >= 16 * 1024 * 1024) return;
    names.resize(names.size() * 2);
  }
  for (std::size_t at = 0; at < names.size() && names[at] != '\0';) {
    const std::string name(&names[at]);
    at += name.size() + 1;
    const std::int32_t number = ComPortNumber(name);
    if (number) ports[number];  // known, of no known kind
  }
}

// Wine's own calls, found only under Wine: the Unix path of a Windows path and back.
using UnixFileName = char*(CDECL*)(const wchar_t*);
using DosFileName = wchar_t*(CDECL*)(const char*);

void AddWinePrefixPorts(std::map<std::int32_t, Port>& ports) {
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return;
  const auto unixName = reinterpret_cast<UnixFileName>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  const auto dosName = reinterpret_cast<DosFileName>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_dos_file_name")));
  if (!unixName || !dosName) return;  // not Wine
  // C: is the link dosdevices/c: of the prefix: the ports are links beside it.
  char* drive = unixName(L"C:\\");
  if (!drive) return;
  std::string folder = drive;
  HeapFree(GetProcessHeap(), 0, drive);
  const std::size_t cut = folder.rfind("/dosdevices/");
  if (cut == std::string::npos) return;
  folder.resize(cut + std::char_traits<char>::length("/dosdevices"));
  wchar_t* dosFolder = dosName(folder.c_str());
  if (!dosFolder) return;
  const std::wstring pattern = std::wstring(dosFolder) + L"\\com*";
  HeapFree(GetProcessHeap(), 0, dosFolder);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::int32_t number = ComPortNumber(Utf8(found.cFileName));
    if (number) ports[number];
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The friendly names of the Ports class's devices that are present, by their "PortName".
void AddFriendlyNames(std::map<std::int32_t, Port>& ports) {
  const HDEVINFO devices =
      SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device;
  device.cbSize = sizeof device;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(devices, i, &device); ++i) {
    const HKEY key =
        SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) continue;
    wchar_t portName[64] = L"";
    DWORD bytes = sizeof portName - sizeof(wchar_t), type = 0;
    const bool named =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(portName),
                         &bytes) == ERROR_SUCCESS &&
        type == REG_SZ;
    RegCloseKey(key);
    if (!named) continue;
    portName[bytes / sizeof(wchar_t)] = L'\0';
    const auto port = ports.find(ComPortNumber(Utf8(portName)));
    if (port == ports.end()) continue;
    wchar_t friendly[256] = L"";
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                           reinterpret_cast<BYTE*>(friendly),
                                           sizeof friendly - sizeof(wchar_t), nullptr))
      continue;
    friendly[255] = L'\0';
    std::string text = Utf8(friendly);
    // "USB Serial Port (COM3)": the port's name is shown beside it anyway.
    const std::string suffix = " (COM" + std::to_string(port->first) + ")";
    if (text.size() > suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
      text.resize(text.size() - suffix.size());
    port->second.friendlyName = text;
  }
  SetupDiDestroyDeviceInfoList(devices);
}

FoundDevice PortDevice(std::int32_t number, const Port& port) {
  FoundDevice device;
  device.path = SerialLink::PortName(number);
  device.shown = "COM" + std::to_string(number);
  device.real = device.shown;
  device.usbName = port.friendlyName;
  device.linkedPort = number;
  return device;
}

}  // namespace

std::vector<FoundDevice> ListDevices(const DetectOptions& options) {
  std::map<std::int32_t, Port> ports;
  AddSerialCommPorts(ports);
  if (options.devices.empty()) {
    AddDosDevicePorts(ports);
    AddWinePrefixPorts(ports);
  }
  AddFriendlyNames(ports);

  std::vector<FoundDevice> devices;
  if (!options.devices.empty()) {
    // The named ones only, in the order given, each port once; a name that is no COM port's is
    // looked at as it is (the system then says what it is).
    std::map<std::int32_t, bool> seen;
    for (const std::string& name : options.devices) {
      const std::int32_t number = ComPortNumber(name);
      if (number == 0) {
        FoundDevice device;
        device.path = device.shown = name;
        devices.push_back(device);
        continue;
      }
      if (seen[number]) continue;
      seen[number] = true;
      devices.push_back(PortDevice(number, ports.count(number) ? ports[number] : Port()));
    }
    return devices;
  }
  for (const auto& [number, port] : ports) {
    FoundDevice device = PortDevice(number, port);
    // A modem, a UPS or a board that resets when its port opens may sit on these.
    device.probe =
        options.all || (port.kind != PortKind::kBuiltIn && port.kind != PortKind::kModem);
    devices.push_back(device);
  }
  return devices;
}

std::set<std::int32_t> PortsTaken() { return std::set<std::int32_t>(); }

std::int32_t OwnPortToRegister(const Project& project, const FoundDevice& device) {
  if (device.linkedPort == 0) return 0;
  for (std::size_t i = 0; i < project.gloves.size(); ++i)
    if (project.gloves[i].comport == device.linkedPort) return 0;
  return device.linkedPort;
}

}  // namespace setup
