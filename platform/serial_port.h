// The serial face of the platform layer: one device on a numbered port.
//
// Threading: a SerialPort belongs to one thread at a time (the sampling worker holds it for
// the length of a run); none of its calls may run concurrently, except Wake, which any thread
// may call at any time while the object lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class SerialPort {
 public:
  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the port named as on Windows ("COM3", "//./COM10") for reading and writing, as an
  // existing device only and refusing one that another program holds.
  bool Open(const std::string& portName);
  // Reads the current line settings and applies them with 115200 baud, 8 data bits, no parity
  // and one stop bit written over them. False when either step fails.
  bool Configure();
  // Read time-outs in milliseconds: the longest gap between two received bytes, and the most a
  // read may take from its start. False when the port refuses them.
  bool SetTimeouts(int intervalMs, int totalMs);
  // Blocks until `count` bytes came or a time-out ended the read; returns the bytes delivered.
  // The read that finds the device gone (Gone()) returns at once with what came before; every
  // later read of the gone device delivers nothing, once its total time-out has run, so that a
  // caller that reads in a loop does not spin. A Wake ends a read that has received nothing
  // yet at once, as if its time-out had run.
  std::size_t Read(std::uint8_t* buffer, std::size_t count);
  // Ends the Read or Nap that waits now, or else the next one that would wait, so that another
  // thread's request (a stop, a pause) is seen at once however silent the line is. A read that
  // is receiving bytes is not cut short: it ends by its own rules, within the interval time-out.
  void Wake();
  // Waits `ms` milliseconds, or less when woken (see Wake); true when woken. Works with the
  // port open or closed.
  bool Nap(int ms);
  // Writes the bytes; gives up once the line has taken nothing for about half a second (output
  // held by flow control, a device that does not drain). Returns the bytes written.
  std::size_t Write(const std::uint8_t* data, std::size_t count);
  // The device went away while the port was open (an unplugged adapter, a line that hung up).
  // It stays so until the port is opened again.
  bool Gone() const;
  // Bytes that came in and that no read has taken yet, as far as the port knows without waiting.
  std::size_t Buffered() const;
  // Releases the device; output that has not gone out after a short while is dropped, so that
  // closing never waits on a line that flow control holds.
  void Close();
  bool IsOpen() const;
  // The system's text for the last failure of Open or Configure, for the log.
  const std::string& LastError() const;

  // ---- coming back to a device that went away ----
  // Opens again the device of the last successful Open, reached the same way: a port opened
  // through a link is opened through that link only, never through a fallback name it did not
  // use. Where the first opening had an identity of its own (a USB adapter's vendor, product
  // and serial number), the device found now must have the same, or it is closed again without
  // a byte written to it and the trace says why. False until the device is back.
  bool Reopen();

  // ---- A device opened by its path, for the set-up tools ------------------------------------
  // The tools look at devices that may be another program's: they open one only when nobody
  // else has it, and leave its line as they found it.
  enum class Refusal {
    kNone,          // opened, or not tried yet
    kMissing,       // no such device (or a link that points at nothing)
    kNoPermission,  // this user may not open it
    kHeld,          // another program has it (LastError names the program or the lock)
    kNotTerminal,   // it opens but is no serial device
    kOther,
  };
  enum class Latency { kAsItIs, kLow };
  // Opens the device at `devicePath` (a device node, a port link, a by-id name; on Windows a
  // COM port's name) as Open does, and refuses it as held when another program has it open
  // (see DeviceHolders), keeps a lock file for it, or has it locked or in exclusive use. The
  // line settings found at the opening are put back by Close. Nothing is written. With
  // Latency::kLow a USB adapter is asked for low latency (put back by Close too).
  bool OpenDevice(const std::string& devicePath, Latency latency = Latency::kAsItIs);
  // Why the last OpenDevice failed; kNone after one that worked.
  Refusal LastRefusal() const;
  // Reads and drops the input that is waiting now (what came before this opening), without
  // waiting and without flushing anything that the line has not delivered yet. Returns the
  // bytes dropped.
  std::size_t DropWaitingInput();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The device that a port name stands for on this system, e.g. "/dev/ttyS2" for "COM3".
std::string ResolvePortDevice(const std::string& portName);

}  // namespace platform
