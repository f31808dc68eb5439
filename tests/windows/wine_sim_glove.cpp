// The simulated glove for tests that run under Wine: the same SimGlove, with its pseudo-terminal
// kept by a Linux program (wine_glove_peer) that this side starts and drives over a TCP
// connection to 127.0.0.1. Wine reaches the terminal as COM<n> through a link
// $WINEPREFIX/dosdevices/com<n>, made by LinkAs.
//
// The socket stands in fd_ (-1 once the glove vanished); holdFd_ is unused.
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "tests/windows/peer_hex.h"
#include "tools/sim/sim_glove.h"

#ifndef TREVANI_WINE_PEER
#error "TREVANI_WINE_PEER: the Linux path of wine_glove_peer"
#endif

namespace sim {
namespace {

// One request and its answer at a time: a player thread may send while the test receives.
std::mutex& PeerMutex() {
  static std::mutex mutex;
  return mutex;
}

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

SOCKET AsSocket(int fd) { return static_cast<SOCKET>(fd); }

bool SendAll(SOCKET socket, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const int n = send(socket, text.data() + done, static_cast<int>(text.size() - done), 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One answer line; empty when the connection is gone.
std::string ReadLine(SOCKET socket) {
  std::string line;
  char c;
  while (recv(socket, &c, 1, 0) == 1) {
    if (c == '\n') return line;
    line += c;
  }
  return std::string();
}

std::string Request(int fd, const std::string& request) {
  if (fd < 0) return std::string();
  std::lock_guard<std::mutex> lock(PeerMutex());
  if (!SendAll(AsSocket(fd), request + "\n")) return std::string();
  return ReadLine(AsSocket(fd));
}

// "/path/to/program" as Wine's drive Z: sees it.
std::string DosPath(const std::string& unixPath) {
  std::string dos = "Z:" + unixPath;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

}  // namespace

const char* CommandText(Command command) { return command == Command::Start ? "ssss" : "eeee"; }

std::unique_ptr<SimGlove> SimGlove::OpenPty(std::string& error) {
  StartWinsock();
  const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int length = sizeof address;
  if (listener == INVALID_SOCKET ||
      bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = "cannot listen on 127.0.0.1";
    if (listener != INVALID_SOCKET) closesocket(listener);
    return nullptr;
  }

  // Wine starts a Linux program like a Windows one; it gets no pipes, hence the socket.
  std::string command =
      DosPath(TREVANI_WINE_PEER) + " --connect " + std::to_string(ntohs(address.sin_port));
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    error = "cannot start " + command + " (error " + std::to_string(GetLastError()) + ")";
    closesocket(listener);
    return nullptr;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  fd_set ready;
  FD_ZERO(&ready);
  FD_SET(listener, &ready);
  timeval wait{20, 0};
  if (select(0, &ready, nullptr, nullptr, &wait) != 1) {
    error = "wine_glove_peer did not connect";
    closesocket(listener);
    return nullptr;
  }
  const SOCKET connection = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (connection == INVALID_SOCKET) {
    error = "accept failed";
    return nullptr;
  }
  const BOOL noDelay = TRUE;
  setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
             sizeof noDelay);

  std::unique_ptr<SimGlove> glove(new SimGlove);
  glove->fd_ = static_cast<int>(connection);
  const std::string hello = ReadLine(connection);
  if (hello.compare(0, 6, "ready ") != 0) {
    error = "wine_glove_peer: " + (hello.empty() ? std::string("no answer") : hello);
    return nullptr;
  }
  glove->devicePath_ = hello.substr(6);
  return glove;
}

std::unique_ptr<SimGlove> SimGlove::OpenDevice(const std::string&, std::string& error) {
  error = "not under Wine";
  return nullptr;
}

SimGlove::~SimGlove() {
  // Closing the connection ends the peer, which removes its links.
  if (fd_ >= 0) closesocket(AsSocket(fd_));
}

bool SimGlove::LinkAs(int comport, std::string& error) {
  const char* prefix = std::getenv("WINEPREFIX");
  if (!prefix || !*prefix) {
    error = "WINEPREFIX is not set";
    return false;
  }
  const std::string link = std::string(prefix) + "/dosdevices/com" + std::to_string(comport);
  const std::string answer = Request(fd_, "link " + link);
  if (answer != "ok") {
    error = answer.empty() ? "wine_glove_peer is gone" : answer;
    return false;
  }
  linkPath_ = link;
  return true;
}

void SimGlove::Unlink() { linkPath_.clear(); }

bool SimGlove::Send(const std::uint8_t* data, std::size_t count) {
  return Request(fd_, "send " + peer_hex::Encode(data, count)) == "ok";
}

bool SimGlove::TrySend(const std::uint8_t* data, std::size_t count) {
  return Request(fd_, "trysend " + peer_hex::Encode(data, count)) == "ok";
}

bool SimGlove::WaitUntilRead(int timeoutMs) {
  return Request(fd_, "waitread " + std::to_string(timeoutMs)) == "ok";
}

std::vector<Command> SimGlove::Receive(int timeoutMs) {
  const std::size_t before = commands_.size();
  const std::string answer = Request(fd_, "receive " + std::to_string(timeoutMs));
  if (answer.compare(0, 5, "data ") == 0) {
    std::vector<std::uint8_t> bytes;
    peer_hex::Decode(answer.substr(5), bytes);  // nothing is taken from a garbled answer
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    Scan();
  }
  return std::vector<Command>(commands_.begin() + before, commands_.end());
}

bool SimGlove::WaitForCommands(std::size_t count, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (commands_.size() < count) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    Receive(static_cast<int>(deadline - now));
  }
  return true;
}

void SimGlove::Scan() {
  // Four equal bytes make a command; anything else is kept but means nothing to the glove.
  while (scanned_ + 4 <= received_.size()) {
    const std::uint8_t* at = received_.data() + scanned_;
    const bool start = std::memcmp(at, "ssss", 4) == 0;
    const bool stop = std::memcmp(at, "eeee", 4) == 0;
    if (start || stop) {
      commands_.push_back(start ? Command::Start : Command::Stop);
      streaming_ = start;
      scanned_ += 4;
    } else {
      ++scanned_;
    }
  }
}

void SimGlove::Vanish() {
  if (fd_ < 0) return;
  // Both ends of the terminal close at once; then the connection, which ends the peer.
  Request(fd_, "vanish");
  closesocket(AsSocket(fd_));
  fd_ = holdFd_ = -1;
}

}  // namespace sim
