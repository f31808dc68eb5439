// The guest's side of the adapter's far end on the host (adapter_far_end): requests written as
// files into the shared results folder, each answered by a reply file. One request at a time,
// numbered from 1 for the whole test program.
#pragma once

#include <cstddef>
#include <string>

#include "tools/sim/glove_packet.h"

namespace kernel_test {

struct Received {
  std::size_t bytes = 0;
  std::string commands;  // s for each "ssss", e for each "eeee", in order
};

class FarEnd {
 public:
  explicit FarEnd(std::string folder) : folder_(std::move(folder)) {}

  // The host's reply to `request`; empty when none came within `timeoutMs`.
  std::string Ask(const std::string& request, int timeoutMs = 30000);

  // `count` packets of `sample`, paced as the glove paces them; returns once all are written.
  bool Send(const sim::RawSample& sample, int count);
  // Streams as a glove does between "ssss" and "eeee", or stays silent.
  bool Answer(bool on) { return Ask(on ? "answer on" : "answer off") == "ok"; }
  // Everything the guest has written to the adapter so far.
  Received WhatCame();
  // Waits until the guest has sent `count` commands in all; what came then (or at the end).
  Received AwaitCommands(std::size_t count, int timeoutMs);
  // qemu's monitor: the adapter `id` pulled out, or one with `serial` plugged in as `id`.
  bool Unplug(const std::string& id) { return Ask("unplug " + id) == "ok"; }
  bool Plug(const std::string& id, const std::string& serial) {
    return Ask("plug " + id + " " + serial) == "ok";
  }
  // Bytes the guest wrote to its second built-in UART, or -1 when the host cannot tell.
  long UartBytes();

 private:
  std::string folder_;
};

}  // namespace kernel_test
