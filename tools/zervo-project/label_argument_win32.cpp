// The label from the wide command line: the argument whose ANSI form is the one main received.
#include <windows.h>

#include <shellapi.h>

#include "tools/zervo-project/label_argument.h"

namespace {

std::string Convert(const wchar_t* text, UINT codePage) {
  const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text, -1, &bytes[0], size, nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size - 1));
  return bytes;
}

}  // namespace

std::string LabelArgument(const std::string& given) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return given;
  std::string text = given;
  for (int i = 1; i < count; ++i) {
    if (Convert(arguments[i], CP_ACP) != given) continue;
    text = Convert(arguments[i], CP_UTF8);
    break;
  }
  LocalFree(arguments);
  return text;
}
