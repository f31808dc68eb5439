// A message face that keeps what it was asked to show.
#pragma once

#include <string>
#include <vector>

#include "platform/messages.h"

namespace testing_support {

class RecordingMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override { shown.push_back(std::string(text.utf8_str())); }
  std::vector<std::string> shown;
};

}  // namespace testing_support
