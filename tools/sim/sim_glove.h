// The simulated glove's end of the line: a pseudo-terminal (or a device it is given) whose other
// end the program opens as its glove port. It records everything the host sends and recognises
// the two stream commands in it.
//
// Threading: Send may run on one thread while Receive runs on another (a player thread sending
// a script while a test reads the commands); apart from that one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sim {

enum class Command { Start, Stop };  // "ssss", "eeee"

const char* CommandText(Command command);

class SimGlove {
 public:
  // A new pseudo-terminal; the program opens its slave side (devicePath()). Null on failure,
  // with the reason in `error`.
  static std::unique_ptr<SimGlove> OpenPty(std::string& error);
  // A serial device of the caller's choice (for instance one end of a null-modem cable), set
  // to a raw 115200 8N1 line.
  static std::unique_ptr<SimGlove> OpenDevice(const std::string& path, std::string& error);
  // The far end of a virtual machine's serial adapter: connects to the stream socket at `path`
  // (qemu's `-chardev socket,server=on`), waiting up to `timeoutMs` for it to be listening.
  // The socket models no baud rate: bytes arrive as fast as they are sent.
  static std::unique_ptr<SimGlove> ConnectSocket(const std::string& path, int timeoutMs,
                                                 std::string& error);

  ~SimGlove();
  SimGlove(const SimGlove&) = delete;
  SimGlove& operator=(const SimGlove&) = delete;

  // What the program opens: the pseudo-terminal's slave path, or the device (or socket) given.
  const std::string& devicePath() const { return devicePath_; }

  // Makes <config folder>/ports/COM<comport> a symbolic link to devicePath(). A link already
  // there is replaced and put back by Unlink (or the simulator's end); anything else there is
  // left alone and LinkAs fails.
  bool LinkAs(int comport, std::string& error);
  void Unlink();
  const std::string& linkPath() const { return linkPath_; }

  // Writes all bytes in one go, waiting up to a second while the line's buffer is full.
  bool Send(const std::uint8_t* data, std::size_t count);
  bool Send(const std::vector<std::uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }
  // Writes the bytes if the line's buffer has room for them now; false, with nothing written,
  // when it is full (nobody reads the other end). The rest of a part-taken write follows as
  // with Send.
  bool TrySend(const std::uint8_t* data, std::size_t count);

  // Waits until the host has read everything sent so far (on a device: until it has gone out
  // on the line; on a socket: until the other side has taken it); false after `timeoutMs`.
  bool WaitUntilRead(int timeoutMs);

  // Takes what the host sent within `timeoutMs` (returning as soon as something came) and
  // returns the commands completed by it. Every byte is kept in received().
  std::vector<Command> Receive(int timeoutMs);
  // Receives until `count` commands in all have come, or `timeoutMs` has passed.
  bool WaitForCommands(std::size_t count, int timeoutMs);

  const std::vector<std::uint8_t>& received() const { return received_; }
  const std::vector<Command>& commands() const { return commands_; }
  // True after "ssss", until "eeee".
  bool streaming() const { return streaming_; }

  // The glove is unplugged: both ends of the pseudo-terminal close, and the program's port
  // sees a hang-up.
  void Vanish();
  bool vanished() const { return fd_ < 0; }

 private:
  SimGlove() = default;
  void Scan();

  int fd_ = -1;      // master side, or the device
  int holdFd_ = -1;  // our own hold on the slave, so the line stays up between the host's opens
  bool socket_ = false;
  std::string devicePath_;
  std::string linkPath_;
  std::string previousTarget_;
  std::vector<std::uint8_t> received_;
  std::size_t scanned_ = 0;
  std::vector<Command> commands_;
  bool streaming_ = false;
};

}  // namespace sim
