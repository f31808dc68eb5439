// The toolkit for the in-process window suites on Linux: a virtual X server of the process's
// own, with the toolkit started on it once (see toolkit_in_process.h).
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/toolkit_in_process.h"
#include "tests/support/xvfb_server.h"

namespace testing_support {

class ToolkitOnXvfb {
 public:
  // Starts the server, points DISPLAY at it and starts the toolkit with `app` (which it takes
  // over) as the process `name`, calling the app's OnInit.
  void Start(wxApp* app, const std::string& name) {
    server_ = std::make_unique<XvfbServer>();
    setenv("DISPLAY", server_->display().c_str(), 1);
    toolkit_.Start(app, name);
  }

  // Lets queued work finish, then ends the toolkit and the server.
  void Stop() {
    toolkit_.Stop();
    server_.reset();
  }

 private:
  std::unique_ptr<XvfbServer> server_;
  ToolkitInProcess toolkit_;
};

}  // namespace testing_support
