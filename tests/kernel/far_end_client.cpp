/*
 * Turns each call into a numbered request file and polls for the reply file with the same number.
 * Everything goes through Ask, which gives an empty string on failure, so the other methods read
 * that as false, zero counts or -1.
 */
#include "tests/kernel/far_end_client.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace kernel_test {

namespace {

// The host counts requests from 1 for the whole guest run: one counter for every FarEnd.
int nextRequest = 1;

}  // namespace

std::string FarEnd::Ask(const std::string& request, int timeoutMs) {
  const std::string base = folder_ + "/" + std::to_string(nextRequest);
  {
    std::ofstream out(base + ".request.part");
    out << request << "\n";
  }
  // Whole or not at all: the host may look at any moment.
  if (std::rename((base + ".request.part").c_str(), (base + ".request").c_str()) != 0) return "";
  // Used up even if the wait below times out, so a late reply to request 7 is never taken for that
  // of 8.
  ++nextRequest;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(base + ".reply");
    std::string reply;
    if (in && std::getline(in, reply)) return reply;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "";
}

bool FarEnd::Send(const sim::RawSample& sample, int count) {
  std::ostringstream request;
  request << "send";
  for (int axis : sample.axes) request << " " << axis;
  for (int finger : sample.fingers) request << " " << finger;
  request << " " << count;
  // The host spends about 10 ms a packet; 20 packets get 32 s here.
  return Ask(request.str(), 30000 + count * 100) == "ok";
}

Received FarEnd::WhatCame() {
  std::istringstream in(Ask("received"));
  Received received;
  in >> received.bytes >> received.commands;
  return received;
}

Received FarEnd::AwaitCommands(std::size_t count, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const Received received = WhatCame();
    // Tested after asking, so even a zero timeout asks once; at the deadline fewer than `count`
    // commands may come back.
    if (received.commands.size() >= count || std::chrono::steady_clock::now() >= end)
      return received;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

long FarEnd::UartBytes() {
  const std::string reply = Ask("uart");
  try {
    return std::stol(reply);
  } catch (const std::exception&) {
    // "no file" and an empty reply both make stol throw.
    return -1;
  }
}

}  // namespace kernel_test
