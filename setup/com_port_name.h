// The names of Windows' serial ports: "COM3", "com3", "\\.\COM10" and "//./COM10" all name port
// number n of COMn.
#pragma once

#include <cstdint>
#include <string>

namespace setup {

// n of a name of the port COMn (1 to 999999999), or 0 when `name` names no COM port.
inline std::int32_t ComPortNumber(const std::string& name) {
  std::string rest = name;
  for (const char* device : {"\\\\.\\", "//./"})
    if (rest.compare(0, 4, device) == 0) rest = rest.substr(4);
  if (rest.size() < 4 || rest.size() > 12) return 0;
  for (int i = 0; i < 3; ++i)
    if ((rest[i] | 0x20) != "com"[i]) return 0;
  std::int32_t number = 0;
  for (std::size_t i = 3; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    number = number * 10 + (rest[i] - '0');
  }
  return rest[3] == '0' ? 0 : number;
}

}  // namespace setup
