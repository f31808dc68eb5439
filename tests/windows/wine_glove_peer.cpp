// The Linux end of the Windows link tests: a simulated glove on a pseudo-terminal that a test
// running under Wine drives over a TCP connection to 127.0.0.1. Wine reaches the terminal as a
// COM port through a link in its dosdevices folder, which this program makes on request.
//
//   wine_glove_peer --connect PORT
//
// It says "ready <slave path>" once the terminal is open, then answers one line per request:
//   link PATH        make PATH a symbolic link to the terminal (a link there is put back at exit)
//   send HEX         write the bytes                       -> ok | fail
//   trysend HEX      write them only if the line has room  -> ok | fail
//   waitread MS      wait until the host has read all      -> ok | fail
//   receive MS       what the host sent since the last one -> data HEX
//   vanish           close both ends: the device is unplugged -> ok
// It ends when the connection closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/windows/peer_hex.h"
#include "tools/sim/sim_glove.h"

namespace {

namespace fs = std::filesystem;

struct Link {
  std::string path;
  std::string previous;  // the target that was there before, or empty
};

bool SendLine(int socket, std::string line) {
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = send(socket, line.data() + done, line.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// One line without its newline; false when the connection closed.
bool ReadLine(int socket, std::string& pending, std::string& line) {
  for (;;) {
    const std::size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending.erase(0, end + 1);
      return true;
    }
    char buffer[4096];
    const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
  }
}

std::string MakeLink(const std::string& target, const std::string& path, std::vector<Link>& links) {
  std::error_code code;
  const fs::file_status status = fs::symlink_status(path, code);
  if (fs::exists(status) && !fs::is_symlink(status)) return "error " + path + " is not a link";
  Link link{path, fs::is_symlink(status) ? fs::read_symlink(path, code).string() : ""};
  fs::remove(path, code);
  fs::create_symlink(target, path, code);
  if (code) return "error cannot link " + path + ": " + code.message();
  links.push_back(link);
  return "ok";
}

void RestoreLinks(const std::string& target, std::vector<Link>& links) {
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    std::error_code code;
    if (fs::is_symlink(it->path, code) && fs::read_symlink(it->path, code) == target) {
      fs::remove(it->path, code);
      if (!it->previous.empty()) fs::create_symlink(it->previous, it->path, code);
    }
  }
  links.clear();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strcmp(argv[1], "--connect") != 0) {
    std::fprintf(stderr, "usage: wine_glove_peer --connect PORT\n");
    return 2;
  }
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(argv[2])));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (socket < 0 || connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::fprintf(stderr, "wine_glove_peer: cannot connect: %s\n", std::strerror(errno));
    return 1;
  }
  const int one = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  std::string error;
  std::unique_ptr<sim::SimGlove> glove = sim::SimGlove::OpenPty(error);
  if (!glove) {
    SendLine(socket, "error " + error);
    return 1;
  }
  const std::string target = glove->devicePath();
  SendLine(socket, "ready " + target);

  std::vector<Link> links;
  std::size_t reported = 0;
  std::string pending;
  std::string line;
  std::vector<std::uint8_t> bytes;
  while (ReadLine(socket, pending, line)) {
    const std::size_t space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    std::string reply;
    if (verb == "link") {
      reply = MakeLink(target, argument, links);
    } else if (verb == "send" || verb == "trysend") {
      if (!peer_hex::Decode(argument, bytes))
        reply = "error bad bytes";
      else if (verb == "send")
        reply = glove->Send(bytes) ? "ok" : "fail";
      else
        reply = glove->TrySend(bytes.data(), bytes.size()) ? "ok" : "fail";
    } else if (verb == "waitread") {
      reply = glove->WaitUntilRead(std::atoi(argument.c_str())) ? "ok" : "fail";
    } else if (verb == "receive") {
      glove->Receive(std::atoi(argument.c_str()));
      const std::vector<std::uint8_t>& all = glove->received();
      reply = "data " + peer_hex::Encode(all.data() + reported, all.size() - reported);
      reported = all.size();
    } else if (verb == "vanish") {
      glove->Vanish();
      reply = "ok";
    } else {
      reply = "error unknown request " + verb;
    }
    if (!SendLine(socket, reply)) break;
  }
  RestoreLinks(target, links);
  close(socket);
  return 0;
}
