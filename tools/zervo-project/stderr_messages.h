// Messages of a console program: each one on standard error, as one line.
#pragma once

#include <cstdio>

#include "platform/messages.h"

class StderrMessages : public platform::Messages {
 public:
  void Show(const wxString& text) override {
    std::fprintf(stderr, "zervo-project: %s\n", text.utf8_str().data());
  }
};
