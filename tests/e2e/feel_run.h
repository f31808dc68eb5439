// A run of the installed program with the glove's feel from feel.ini, on the real X server with
// a simulated glove: the program's window with one glove chosen, a run started with a feel
// written just before, and stopped with level packets so that the worker sees the stop at once.
#pragma once

#include <gtest/gtest.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "pointer/feel.h"
#include "pointer/feel_store.h"
#include "tests/e2e/glove_sample.h"
#include "tests/e2e/linked_glove.h"
#include "tests/e2e/paced_stream.h"
#include "tests/e2e/session.h"
#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace e2e {

class FeelRun : public testing::Test {
 protected:
  static constexpr int kComport = 3;

  explicit FeelRun(std::string label) : label_(std::move(label)) {}

  void SetUp() override {
    ASSERT_TRUE(wxInitialize());
    ASSERT_NO_FATAL_FAILURE(OpenLinkedGlove(kComport, glove_));
    session_.WriteProject({{label_, 0, kComport}});
    session_.Start();
    ASSERT_NE(session_.Frame(), 0u) << session_.program().Stderr();
    session_.ClickFirstRow();
  }

  void TearDown() override {
    if (running_) StopRun();
    session_.x().SendDeleteWindow(session_.Frame());
    EXPECT_EQ(session_.program().Wait(10000), 0) << session_.program().Stderr();
    wxUninitialize();
  }

  // The run starts with the feel of the file as it is then.
  void StartRun(const Feel& feel) {
    std::string error;
    ASSERT_TRUE(SaveFeel(1, feel, error)) << error;
    const std::size_t before = glove_->commands().size();
    session_.ClickStart();
    ASSERT_TRUE(glove_->WaitForCommands(before + 1, 5000));
    running_ = true;
  }
  // Level packets while Stop is clicked, so that the worker sees the stop at once.
  void StopRun() {
    EXPECT_TRUE(StopWhileLevel(session_, *glove_));
    running_ = false;
  }

  std::string label_;
  Session session_;
  std::unique_ptr<sim::SimGlove> glove_;
  bool running_ = false;
};

}  // namespace e2e
