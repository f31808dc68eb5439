// A failed check of the toolkit (or of ours) in a released program: one line on standard error,
// from any thread, and the program goes on; never a box that waits for a click.
#include "platform/toolkit_asserts.h"

#include <gtest/gtest.h>
#include <wx/debug.h>
#include <wx/init.h>

#include <string>
#include <thread>

namespace {

TEST(ToolkitAsserts, eachGoesToStandardError_fromAnyThread_andTheProgramGoesOn) {
  ASSERT_TRUE(wxInitialize());
  platform::ReportToolkitAssertsOnStandardError("zervo-project");
  testing::internal::CaptureStderr();
  bool after = false;
  wxFAIL_MSG("changing line for a non-root group?");
  std::thread worker([] { wxASSERT_MSG(1 + 1 == 3, "from the worker"); });
  worker.join();
  after = true;
  const std::string err = testing::internal::GetCapturedStderr();
  wxSetAssertHandler(nullptr);
  wxUninitialize();
  EXPECT_TRUE(after);
  EXPECT_NE(err.find("zervo-project: the toolkit's check "), std::string::npos) << err;
  EXPECT_NE(err.find("toolkit_asserts_test.cpp:"), std::string::npos) << err;
  EXPECT_NE(err.find("failed: changing line for a non-root group?\n"), std::string::npos) << err;
  EXPECT_NE(err.find("\"1 + 1 == 3\" failed: from the worker\n"), std::string::npos) << err;
}

}  // namespace
