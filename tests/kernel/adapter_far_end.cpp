// The far end of the guest's USB serial adapter, on the host: the simulated glove on the socket
// behind qemu's `usb-serial` device, and the hand that pulls and plugs the adapter through qemu's
// monitor (QMP). The test in the guest drives it through files in the shared results folder:
// it writes <n>.request (one line) and waits for <n>.reply, n counting from 1. Requests:
//
//   hello                          ok, once the glove's socket and the monitor are connected
//   send A0 A1 A2 F0 ... F4 COUNT  COUNT packets of these raw readings, 10 ms apart
//   answer on|off                  on: stream a level, open hand at 100 packets a second
//                                  between "ssss" and "eeee", as a glove does
//   received                       "<bytes> <commands>": every byte the guest wrote so far, and
//                                  its commands in order, s for "ssss", e for "eeee"
//   unplug ID                      device_del ID, replied once qemu says it is deleted
//   plug ID SERIAL                 device_add of an adapter with that serial number on the
//                                  glove's socket
//   uart                           how many bytes the guest wrote to its second built-in UART
//
//   adapter_far_end SERIAL-SOCKET QMP-SOCKET REQUEST-DIR UART-FILE
// Runs until SIGTERM.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/glove_packet.h"
#include "tools/sim/sim_glove.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPacketPeriod = std::chrono::milliseconds(10);

volatile sig_atomic_t stopRequested = 0;
void RequestStop(int) { stopRequested = 1; }

void Log(const std::string& line) { std::fprintf(stderr, "far end: %s\n", line.c_str()); }

// qemu's monitor: one JSON object a line each way. What comes back is only searched for the
// few words that matter here, which needs no JSON parser.
class Monitor {
 public:
  bool Connect(const std::string& path, int timeoutMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd_ >= 0 &&
          connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        break;
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
      if (Clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    timeval limit{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (LineWith("\"QMP\"").empty()) return false;
    return Execute("{\"execute\":\"qmp_capabilities\"}");
  }

  // Runs one command; true when qemu returned, false when it gave an error or no answer.
  bool Execute(const std::string& command) {
    const std::string line = command + "\n";
    if (write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    for (;;) {
      const std::string answer = NextLine();
      if (answer.empty()) return false;
      if (answer.find("\"return\"") != std::string::npos) return true;
      if (answer.find("\"error\"") != std::string::npos) {
        Log("qemu: " + answer);
        return false;
      }
      events_.push_back(answer);
    }
  }

  // Waits for the event that says the device `id` is gone (it may have come already).
  bool AwaitDeleted(const std::string& id) {
    const std::string path = "\"/machine/peripheral/" + id + "\"";
    auto deleted = [&](const std::string& line) {
      return line.find("DEVICE_DELETED") != std::string::npos &&
             line.find(path) != std::string::npos;
    };
    for (const std::string& line : events_)
      if (deleted(line)) {
        events_.clear();
        return true;
      }
    for (;;) {
      const std::string line = NextLine();
      if (line.empty()) return false;
      if (deleted(line)) {
        events_.clear();
        return true;
      }
    }
  }

 private:
  std::string LineWith(const std::string& word) {
    for (;;) {
      const std::string line = NextLine();
      if (line.empty() || line.find(word) != std::string::npos) return line;
    }
  }

  // The next line, or empty after the socket's five seconds.
  std::string NextLine() {
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      char chunk[4096];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n <= 0) return std::string();
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  int fd_ = -1;
  std::string buffer_;
  std::vector<std::string> events_;  // what came before a command's answer
};

class FarEnd {
 public:
  FarEnd(sim::SimGlove& glove, Monitor& monitor, std::string uartFile)
      : glove_(glove), monitor_(monitor), uartFile_(std::move(uartFile)) {}

  std::string Handle(const std::string& request) {
    std::istringstream in(request);
    std::string verb;
    in >> verb;
    if (verb == "hello") return "ok";
    if (verb == "send") {
      sim::RawSample sample;
      for (int& axis : sample.axes) in >> axis;
      for (int& finger : sample.fingers) in >> finger;
      int count = 0;
      in >> count;
      if (!in) return "bad request";
      const sim::Packet packet = sim::EncodePacket(sample);
      for (int i = 0; i < count; ++i) {
        if (!glove_.Send(packet.data(), packet.size())) return "send failed";
        Listen(Clock::now() + kPacketPeriod);
      }
      return "ok";
    }
    if (verb == "answer") {
      std::string how;
      in >> how;
      answering_ = how == "on";
      return "ok";
    }
    if (verb == "received") {
      std::string commands;
      for (sim::Command command : glove_.commands())
        commands += command == sim::Command::Start ? 's' : 'e';
      return std::to_string(glove_.received().size()) + " " + commands;
    }
    if (verb == "unplug") {
      std::string id;
      in >> id;
      if (!monitor_.Execute("{\"execute\":\"device_del\",\"arguments\":{\"id\":\"" + id + "\"}}"))
        return "device_del failed";
      return monitor_.AwaitDeleted(id) ? "ok" : "no DEVICE_DELETED";
    }
    if (verb == "plug") {
      std::string id, serial;
      in >> id >> serial;
      return monitor_.Execute(
                 "{\"execute\":\"device_add\",\"arguments\":{\"driver\":\"usb-"
                 "serial\",\"chardev\":\"ser0\",\"bus\":\"usbhc.0\",\"id\":\"" +
                 id + "\",\"serial\":\"" + serial + "\"}}")
                 ? "ok"
                 : "device_add failed";
    }
    if (verb == "uart") {
      struct stat info {};
      return stat(uartFile_.c_str(), &info) == 0 ? std::to_string(info.st_size) : "no file";
    }
    return "unknown request";
  }

  // Takes what the guest writes until `until`, answering "ssss" with packets when asked to.
  void Listen(Clock::time_point until) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return;
      const std::size_t before = glove_.commands().size();
      glove_.Receive(static_cast<int>(std::min<long long>(left.count(), 5)));
      for (std::size_t i = before; i < glove_.commands().size(); ++i)
        Log(std::string("received ") + sim::CommandText(glove_.commands()[i]));
      if (answering_ && glove_.streaming() && Clock::now() >= nextAnswer_) {
        const sim::Packet packet = sim::EncodePacket(sim::RawSample{});
        glove_.TrySend(packet.data(), packet.size());
        nextAnswer_ = Clock::now() + kPacketPeriod;
      }
    }
  }

 private:
  sim::SimGlove& glove_;
  Monitor& monitor_;
  std::string uartFile_;
  bool answering_ = false;
  Clock::time_point nextAnswer_;
};

bool WriteReply(const std::string& dir, int number, const std::string& reply) {
  const std::string path = dir + "/" + std::to_string(number) + ".reply";
  {
    std::ofstream out(path + ".part");
    out << reply << "\n";
    if (!out) return false;
  }
  return std::rename((path + ".part").c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: adapter_far_end SERIAL-SOCKET QMP-SOCKET REQUEST-DIR UART-FILE\n");
    return 2;
  }
  struct sigaction action {};
  action.sa_handler = RequestStop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // qemu makes both sockets as it starts; the adapter is there for the guest only once the
  // glove's end is connected.
  std::string error;
  auto glove = sim::SimGlove::ConnectSocket(argv[1], 60000, error);
  if (!glove) {
    Log(error);
    return 1;
  }
  Monitor monitor;
  if (!monitor.Connect(argv[2], 60000)) {
    Log(std::string("cannot talk to qemu's monitor at ") + argv[2]);
    return 1;
  }
  Log("connected");
  const std::string dir = argv[3];
  FarEnd farEnd(*glove, monitor, argv[4]);
  int next = 1;
  while (!stopRequested) {
    farEnd.Listen(Clock::now() + std::chrono::milliseconds(20));
    const std::string path = dir + "/" + std::to_string(next) + ".request";
    std::ifstream in(path);
    std::string request;
    if (!in || !std::getline(in, request)) continue;
    const std::string reply = farEnd.Handle(request);
    Log(std::to_string(next) + ": " + request + " -> " + reply);
    if (!WriteReply(dir, next, reply)) {
      Log("cannot write the reply in " + dir);
      return 1;
    }
    ++next;
  }
  return 0;
}
