// The serial face on Linux: a terminal device opened exclusively and set to a raw binary line,
// read with poll() under the time-out rules of a Windows COM port, through a small buffer that
// takes what is waiting in one system call, and woken early through an eventfd in the same poll;
// USB adapters are asked for low latency. A device that
// went away is opened again only the way the run first reached it, and only when it is the same.
#include "platform/serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/device_holders.h"
#include "platform/folders.h"
#include "platform/linux/usb_identity.h"
#include "platform/trace.h"
#include "platform/tuning.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// The number n of "COMn" or "//./COMn"; 0 when the name is no such port.
int PortNumber(const std::string& portName) {
  std::string name = portName;
  if (name.compare(0, 4, "//./") == 0) name.erase(0, 4);
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return 0;
  const std::string digits = name.substr(3);
  if (digits[0] < '1' || digits[0] > '9') return 0;  // no sign, no leading zero
  long long n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    if (n > INT_MAX) return 0;
  }
  return static_cast<int>(n);
}

bool PathExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string ErrorText(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// What an open() that failed with `code` says about the device.
SerialPort::Refusal OpenRefusal(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
      return SerialPort::Refusal::kNoPermission;
    case EBUSY:
      return SerialPort::Refusal::kHeld;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return SerialPort::Refusal::kMissing;
    default:
      return SerialPort::Refusal::kOther;
  }
}

// Milliseconds to `until`, rounded up so that a wait never ends just before its deadline.
int MillisecondsTo(Clock::time_point until, Clock::time_point now) {
  if (until <= now) return 0;
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(until - now).count();
  return static_cast<int>(std::min<long long>((us + 999) / 1000, INT_MAX));
}

}  // namespace

std::string ResolvePortDevice(const std::string& portName) {
  const int n = PortNumber(portName);
  if (n <= 0) return std::string();
  const std::string link = ConfigFolder() + "/ports/COM" + std::to_string(n);
  if (PathExists(link)) return link;
  return "/dev/ttyS" + std::to_string(n - 1);
}

struct SerialPort::Impl {
  Impl() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (wakeFd < 0) Trace("eventfd: %s: reads are not woken early", std::strerror(errno));
  }
  ~Impl() {
    if (wakeFd >= 0) close(wakeFd);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  int fd = -1;
  // Readable once Wake was called, until a read or a nap that it ended takes the wake; it
  // lives as long as the port object, whether a device is open or not.
  const int wakeFd;
  std::string device;
  std::string error;
  int intervalMs = 0;       // 0: no limit between bytes
  int totalMs = 0;          // 0: no limit on the whole read
  bool locked = false;      // the flock is ours: the device is this port's alone
  bool exclusive = false;   // TIOCEXCL is ours to clear
  bool lowLatency = false;  // ASYNC_LOW_LATENCY was set by us and is put back at close
  bool gone = false;        // a hang-up was seen: the device has gone away
  // How the last Open reached its device, for Reopen: the path it opened (the port's link, or
  // the fallback name when there was no link) and what the device was.
  std::string portName;
  std::string route;
  UsbIdentity identity;
  // OpenDevice: the line settings found at the opening, put back at close.
  termios savedLine{};
  bool restoreLine = false;
  SerialPort::Refusal refusal = SerialPort::Refusal::kNone;
  // Bytes already taken from the device that no read has asked for yet, as a COM port's driver
  // keeps them in its own buffer: one system call takes what is waiting, a whole packet or more,
  // and the glove's header and payload reads are served from here.
  const bool readAhead = Tuned(Tuning::SerialReadAhead);
  std::uint8_t ahead[512];
  std::size_t aheadBegin = 0;
  std::size_t aheadEnd = 0;

  std::size_t TakeAhead(std::uint8_t* buffer, std::size_t count) {
    const std::size_t n = std::min(count, aheadEnd - aheadBegin);
    std::memcpy(buffer, ahead + aheadBegin, n);
    aheadBegin += n;
    if (aheadBegin == aheadEnd) aheadBegin = aheadEnd = 0;
    return n;
  }

  // Put back the line settings that OpenDevice found (after the output has gone out).
  void RestoreLine();

  void TakeWake() {
    std::uint64_t count = 0;
    while (read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
  }

  // Waits up to `ms` for a wake, and takes it; true when one came.
  bool Nap(int ms) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(0, ms));
    if (wakeFd < 0) {
      std::this_thread::sleep_until(end);
      return false;
    }
    for (;;) {
      pollfd entry{wakeFd, POLLIN, 0};
      const int ready = poll(&entry, 1, MillisecondsTo(end, Clock::now()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0) {
        TakeWake();
        return true;
      }
      return false;
    }
  }

  void Fail(const char* what, int code) {
    error = ErrorText(what, code);
    Trace("%s: %s", device.c_str(), error.c_str());
  }

  // Asks the driver to hand received bytes on at once. A USB adapter otherwise holds them for
  // its latency timer (16 ms on the common ones), a hundred times what a packet takes here.
  void AskLowLatency() {
    serial_struct serial;
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) {
      Trace("%s: no low-latency setting (%s): used as it is", device.c_str(), std::strerror(errno));
      return;
    }
    if (serial.flags & ASYNC_LOW_LATENCY) {
      Trace("%s: low latency already on", device.c_str());
      return;
    }
    serial.flags |= ASYNC_LOW_LATENCY;
    if (ioctl(fd, TIOCSSERIAL, &serial) != 0) {
      Trace("%s: low latency refused (%s): used as it is", device.c_str(), std::strerror(errno));
      return;
    }
    lowLatency = true;
    Trace("%s: low latency on", device.c_str());
  }

  void RestoreLatency() {
    if (!lowLatency) return;
    lowLatency = false;
    serial_struct serial;
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
    serial.flags &= ~ASYNC_LOW_LATENCY;
    if (ioctl(fd, TIOCSSERIAL, &serial) == 0) Trace("%s: low latency off again", device.c_str());
  }

  // Gives up on output that the line has not taken within `limitMs`, so that close() does not
  // wait for it: a driver waits up to its closing time (30 s) for output that CTS holds back.
  void DropStuckOutput(int limitMs) {
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMs);
    int queued = 0;
    while (ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Only output that is stuck: on a pseudo-terminal the flush would also take back what was
    // written and not yet read on the other side.
    if (queued <= 0) return;
    Trace("%s: %d bytes of output dropped", device.c_str(), queued);
    tcflush(fd, TCOFLUSH);
  }

  // Remembers how the port that was just opened reached its device.
  void NoteRoute(const std::string& name);

  // Opens `device` (already resolved) for `label`; with `refuseExclusive`, a terminal that
  // another program put into exclusive use is refused even where root could open it; with
  // `expected`, only when what opened is that device.
  bool OpenResolved(const std::string& label, bool lowLatency, bool refuseExclusive,
                    const dev_t* expected = nullptr) {
    // Non-blocking only while opening, so that a port that waits for its carrier cannot hang us.
    const int opened = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (opened < 0) {
      const int code = errno;
      refusal = OpenRefusal(code);
      Fail("open", code);
      return false;
    }
    fd = opened;  // from here on every failure releases what it took, as Close does
    struct stat info;
    if (expected && (fstat(fd, &info) != 0 || info.st_rdev != *expected)) {
      // The path was pointed elsewhere between the look at it and the open.
      error = "another device came in the way";
      Trace("%s: %s: closed unwritten", device.c_str(), error.c_str());
      Release();
      return false;
    }
    // No sharing: refused when another program holds the device. This holds for root as well,
    // which TIOCEXCL does not stop.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno;
      refusal = code == EWOULDBLOCK ? SerialPort::Refusal::kHeld : SerialPort::Refusal::kOther;
      Fail(code == EWOULDBLOCK ? "held by another program (flock)" : "flock", code);
      Release();
      return false;
    }
    locked = true;
    int taken = 0;
    if (refuseExclusive && ioctl(fd, TIOCGEXCL, &taken) == 0 && taken) {
      refusal = SerialPort::Refusal::kHeld;
      error = "held by another program (exclusive use, TIOCEXCL)";
      Trace("%s: %s", device.c_str(), error.c_str());
      Release();
      return false;
    }
    // Keeps other programs from opening the terminal after us. A device that is no terminal
    // refuses it; that is found out by Configure.
    if (ioctl(fd, TIOCEXCL) == 0) {
      exclusive = true;
    } else if (errno != ENOTTY) {
      Fail("TIOCEXCL", errno);
      Release();
      return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      Fail("fcntl", errno);
      Release();
      return false;
    }
    if (lowLatency) AskLowLatency();
    Trace("opened %s as %s (fd %d)", label.c_str(), device.c_str(), fd);
    return true;
  }

  // Everything Open took, given back in reverse order; the one way out of an opened port.
  void Release() {
    if (fd < 0) return;
    if (locked && !gone) {
      DropStuckOutput(500);
      RestoreLatency();
      RestoreLine();
    }
    // The exclusive mode belongs to the terminal, not to our descriptor: while another process
    // still has it open (a simulator holding its pseudo-terminal) it would outlive us and keep
    // every later open by a normal user out.
    if (exclusive) ioctl(fd, TIOCNXCL);
    if (locked) flock(fd, LOCK_UN);
    close(fd);
    Trace("closed %s", device.c_str());
    fd = -1;
    locked = exclusive = lowLatency = restoreLine = false;
    aheadBegin = aheadEnd = 0;  // what the device sent belongs to that opening
  }
};

SerialPort::SerialPort() : impl_(new Impl) {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& portName) {
  Close();
  impl_->error.clear();
  impl_->refusal = Refusal::kNone;
  impl_->gone = false;
  impl_->route.clear();
  impl_->device = ResolvePortDevice(portName);
  if (impl_->device.empty()) {
    impl_->error = "\"" + portName + "\" is not a serial port name";
    Trace("%s", impl_->error.c_str());
    return false;
  }
  if (!impl_->OpenResolved(portName, true, false)) return false;
  impl_->NoteRoute(portName);
  return true;
}

bool SerialPort::Configure() {
  if (impl_->fd < 0) {
    impl_->error = "port not open";
    return false;
  }
  termios line;
  if (tcgetattr(impl_->fd, &line) != 0) {
    impl_->Fail("tcgetattr", errno);
    return false;
  }
  // A raw binary line, as a COM port has no line discipline: no break or parity marking, no
  // character translation, no software flow control, no output processing, no echo, no
  // canonical mode, no signals. Hardware flow control (CRTSCTS) stays as the port had it.
  line.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  line.c_oflag &= ~OPOST;
  line.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // 8 data bits, no parity, one stop bit; receiver on, modem status lines ignored.
  line.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
  line.c_cflag |= CS8 | CREAD | CLOCAL;
  // A read() after poll() said readable returns what is there at once.
  line.c_cc[VMIN] = 1;
  line.c_cc[VTIME] = 0;
  if (cfsetispeed(&line, B115200) != 0 || cfsetospeed(&line, B115200) != 0) {
    impl_->Fail("cfsetspeed", errno);
    return false;
  }
  if (tcsetattr(impl_->fd, TCSANOW, &line) != 0) {
    impl_->Fail("tcsetattr", errno);
    return false;
  }
  Trace("%s: 115200 8N1 raw", impl_->device.c_str());
  return true;
}

bool SerialPort::SetTimeouts(int intervalMs, int totalMs) {
  impl_->intervalMs = std::max(0, intervalMs);
  impl_->totalMs = std::max(0, totalMs);
  return true;  // kept by the port itself
}

namespace {

// What a read delivered, traced.
std::size_t Delivered(const std::string& device, const std::uint8_t* buffer, std::size_t got,
                      std::size_t count) {
  TraceRead(device.c_str(), buffer, got, count);
  return got;
}

}  // namespace

std::size_t SerialPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (impl_->fd < 0 || count == 0) return 0;
  if (impl_->gone) {
    // Nothing will come: take the time-out as a silent line would, so that a caller that reads
    // in a loop does not spin at full speed.
    if (impl_->totalMs > 0 && impl_->Nap(impl_->totalMs))
      Trace("%s: read woken", impl_->device.c_str());
    return Delivered(impl_->device, buffer, 0, count);
  }
  // Bytes that came before this call are delivered at once, as the device's own queue would
  // deliver them; only a read that needs more waits under the time-outs.
  std::size_t got = impl_->TakeAhead(buffer, count);
  if (got == count) return Delivered(impl_->device, buffer, got, count);
  const Clock::time_point start = Clock::now();
  const bool limited = impl_->totalMs > 0;
  const Clock::time_point deadline = start + std::chrono::milliseconds(impl_->totalMs);
  const std::chrono::milliseconds interval(impl_->intervalMs);
  Clock::time_point lastByte = start;  // the bytes taken above count as received now

  while (got < count) {
    // The total time-out runs from the start of the call; the interval time-out from the
    // last byte received, once there is one.
    const Clock::time_point now = Clock::now();
    int waitMs = -1;
    if (limited) {
      if (now >= deadline) break;
      waitMs = MillisecondsTo(deadline, now);
    }
    if (got > 0 && impl_->intervalMs > 0) {
      if (now - lastByte > interval) break;
      const int intervalLeft = MillisecondsTo(lastByte + interval, now);
      // Poll at least a millisecond past the interval so that "more than" holds.
      const int intervalWait = intervalLeft + 1;
      waitMs = waitMs < 0 ? intervalWait : std::min(waitMs, intervalWait);
    }

    // The wake is watched only until the first byte: a read that is receiving ends by its own
    // rules, so that a packet is not cut in two.
    pollfd entries[2] = {{impl_->fd, POLLIN, 0}, {impl_->wakeFd, POLLIN, 0}};
    const nfds_t watched = got == 0 && impl_->wakeFd >= 0 ? 2 : 1;
    const int ready = poll(entries, watched, waitMs);
    if (ready < 0) {
      if (errno == EINTR) continue;
      Trace("%s: poll: %s", impl_->device.c_str(), std::strerror(errno));
      impl_->gone = true;
      break;
    }
    if (ready == 0) continue;  // a time-out; the checks at the top decide
    const pollfd& entry = entries[0];
    if (entry.revents == 0) {
      impl_->TakeWake();
      Trace("%s: read woken", impl_->device.c_str());
      break;
    }

    if (entry.revents & POLLIN) {
      // Read ahead: everything that is waiting, up to the buffer's size; the caller gets what
      // it asked for and the rest waits for the next reads.
      const ssize_t n = impl_->readAhead ? read(impl_->fd, impl_->ahead, sizeof impl_->ahead)
                                         : read(impl_->fd, buffer + got, count - got);
      if (n > 0) {
        if (impl_->readAhead) {
          impl_->aheadEnd = static_cast<std::size_t>(n);
          got += impl_->TakeAhead(buffer + got, count - got);
        } else {
          got += static_cast<std::size_t>(n);
        }
        lastByte = Clock::now();
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // 0 bytes although poll said readable, or EIO: the device is gone.
      Trace("%s: read: %s: the device has gone", impl_->device.c_str(),
            n == 0 ? "end of file" : std::strerror(errno));
      impl_->gone = true;
      break;
    }
    // POLLHUP, POLLERR or POLLNVAL without data: the device is gone, and stays so.
    Trace("%s: hang-up (revents 0x%x): the device has gone", impl_->device.c_str(), entry.revents);
    impl_->gone = true;
    break;
  }
  return Delivered(impl_->device, buffer, got, count);
}

std::size_t SerialPort::Write(const std::uint8_t* data, std::size_t count) {
  if (impl_->fd < 0 || impl_->gone) return 0;
  // Non-blocking for the length of the write, so that output held back by flow control (or a
  // device that takes nothing) cannot hold the caller for good.
  const int flags = fcntl(impl_->fd, F_GETFL);
  if (flags < 0 || fcntl(impl_->fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    Trace("%s: fcntl: %s", impl_->device.c_str(), std::strerror(errno));
    return 0;
  }
  constexpr auto kStall = std::chrono::milliseconds(500);
  Clock::time_point giveUp = Clock::now() + kStall;
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(impl_->fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      giveUp = Clock::now() + kStall;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      const Clock::time_point now = Clock::now();
      if (now >= giveUp) {
        Trace("%s: write: the line took nothing for %lld ms", impl_->device.c_str(),
              static_cast<long long>(kStall.count()));
        break;
      }
      pollfd entry{impl_->fd, POLLOUT, 0};
      if (poll(&entry, 1, MillisecondsTo(giveUp, now)) < 0 && errno != EINTR) break;
      if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
      continue;
    }
    Trace("%s: write: %s", impl_->device.c_str(),
          n == 0 ? "nothing written" : std::strerror(errno));
    break;
  }
  fcntl(impl_->fd, F_SETFL, flags);
  Trace("%s: wrote %zu of %zu bytes", impl_->device.c_str(), done, count);
  return done;
}

void SerialPort::Wake() {
  if (impl_->wakeFd < 0) return;
  const std::uint64_t one = 1;
  while (write(impl_->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool SerialPort::Nap(int ms) { return impl_->Nap(ms); }

bool SerialPort::Gone() const { return impl_->gone; }

std::size_t SerialPort::Buffered() const { return impl_->aheadEnd - impl_->aheadBegin; }

void SerialPort::Close() { impl_->Release(); }

bool SerialPort::IsOpen() const { return impl_->fd >= 0; }

const std::string& SerialPort::LastError() const { return impl_->error; }

// ---- coming back to a device that went away ----

void SerialPort::Impl::NoteRoute(const std::string& name) {
  portName = name;
  route = device;
  struct stat info;
  identity = fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) ? ReadUsbIdentity(info.st_rdev)
                                                            : UsbIdentity();
  Trace("%s: %s", device.c_str(), identity.Describe().c_str());
}

bool SerialPort::Reopen() {
  Close();
  Impl& port = *impl_;
  port.error.clear();
  if (port.route.empty()) {
    port.error = "the port was never opened";
    return false;
  }
  // The same path as at the first opening: through the port's link when there was one, so that
  // a missing link never falls back to a built-in UART that is not the glove.
  port.device = port.route;
  struct stat info;
  if (stat(port.route.c_str(), &info) != 0) {
    port.Fail("not there", errno);
    return false;
  }
  // Looked at before the open, which alone can reset a board on the other device's line.
  if (port.identity.known()) {
    const UsbIdentity now = S_ISCHR(info.st_mode) ? ReadUsbIdentity(info.st_rdev) : UsbIdentity();
    if (!SameUsbDevice(port.identity, now)) {
      port.error = "leads to another device (" + now.Describe() + ") than the first opening (" +
                   port.identity.Describe() + ")";
      Trace("%s: %s: not opened, still waiting for the glove's device", port.route.c_str(),
            port.error.c_str());
      return false;
    }
  }
  port.gone = false;
  return port.OpenResolved(port.portName, true, false, &info.st_rdev);
}

// ---- A device opened by its path, for the set-up tools ------------------------------------

void SerialPort::Impl::RestoreLine() {
  if (!restoreLine) return;
  restoreLine = false;
  if (tcsetattr(fd, TCSANOW, &savedLine) == 0)
    Trace("%s: line settings put back", device.c_str());
  else
    Trace("%s: line settings not put back: %s", device.c_str(), std::strerror(errno));
}

bool SerialPort::OpenDevice(const std::string& devicePath, Latency latency) {
  Close();
  impl_->error.clear();
  impl_->gone = false;
  impl_->device = devicePath;
  impl_->route.clear();  // a device opened for a look is no run's to reopen
  const auto refuse = [this](Refusal refusal, const std::string& why) {
    impl_->refusal = refusal;
    impl_->error = why;
    Trace("%s: not opened: %s", impl_->device.c_str(), why.c_str());
    return false;
  };
  struct stat info;
  if (stat(devicePath.c_str(), &info) != 0) {
    const int code = errno;
    if (PathExists(devicePath)) return refuse(Refusal::kMissing, "the link points at nothing");
    return refuse(code == ENOENT ? Refusal::kMissing : Refusal::kOther, std::strerror(code));
  }
  // Before it is opened at all: an opening raises the modem lines, and may reset a board.
  const std::string lockFile = DeviceLockFile(devicePath);
  if (!lockFile.empty()) return refuse(Refusal::kHeld, "its lock file " + lockFile);
  const std::vector<DeviceHolder> holders = DeviceHolders(devicePath);
  if (!holders.empty()) {
    // Every program has /dev/null open, say: only a terminal that others have is theirs. A
    // look of our own (no lock, no settings) changes nothing: the line is up while they have it.
    const int look = open(devicePath.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    const bool terminal = look >= 0 && isatty(look);
    if (look >= 0) close(look);
    if (terminal) return refuse(Refusal::kHeld, "open in " + HoldersText(holders));
    if (look >= 0) return refuse(Refusal::kNotTerminal, "not a terminal");
  }

  impl_->refusal = Refusal::kNone;
  if (!impl_->OpenResolved(devicePath, latency == Latency::kLow, true)) {
    if (impl_->refusal == Refusal::kNone) impl_->refusal = Refusal::kOther;
    return false;
  }
  if (tcgetattr(impl_->fd, &impl_->savedLine) != 0) {
    const int code = errno;
    impl_->Release();
    return refuse(code == ENOTTY ? Refusal::kNotTerminal : Refusal::kOther, std::strerror(code));
  }
  impl_->restoreLine = true;
  return true;
}

SerialPort::Refusal SerialPort::LastRefusal() const { return impl_->refusal; }

std::size_t SerialPort::DropWaitingInput() {
  if (impl_->fd < 0 || impl_->gone) return 0;
  std::size_t dropped = impl_->aheadEnd - impl_->aheadBegin;
  impl_->aheadBegin = impl_->aheadEnd = 0;
  const int flags = fcntl(impl_->fd, F_GETFL);
  if (flags < 0 || fcntl(impl_->fd, F_SETFL, flags | O_NONBLOCK) != 0) return dropped;
  // Only what is there now: a device that keeps sending is not read for long.
  for (int round = 0; round < 64; ++round) {
    std::uint8_t chunk[512];
    const ssize_t n = read(impl_->fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    dropped += static_cast<std::size_t>(n);
  }
  fcntl(impl_->fd, F_SETFL, flags);
  if (dropped > 0) Trace("%s: %zu waiting bytes dropped", impl_->device.c_str(), dropped);
  return dropped;
}

}  // namespace platform
