// The label from the wide command line: the argument whose ANSI form is the one main received.
#include <windows.h>

#include <shellapi.h>
#include <wx/string.h>

#include <cwchar>

#include "tools/zervo-project/label_argument.h"

namespace {

// The argument as main received it: through the ANSI code page, with its look-alikes.
std::string AnsiForm(const wchar_t* text) {
  std::string bytes(std::wcslen(text) * 2 + 1, '\0');  // two bytes a character at the most
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, &bytes[0],
                                       static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(size > 0 ? static_cast<std::size_t>(size - 1) : 0);
  return bytes;
}

}  // namespace

std::string LabelArgument(const std::string& given) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments) return given;
  std::string text = given;
  for (int i = 1; i < count; ++i) {
    if (AnsiForm(arguments[i]) != given) continue;
    text = wxString(arguments[i]).utf8_string();
    break;
  }
  LocalFree(arguments);
  return text;
}
