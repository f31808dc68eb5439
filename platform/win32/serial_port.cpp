// The serial face on Windows: a COM port through CreateFileA, its line set with the DCB of
// GetCommState/SetCommState, its read time-outs with SetCommTimeouts, overlapped ReadFile and
// WriteFile. A read waits on its own completion and on the wake event together, so that a Wake
// ends it at once (a read's cancel from another thread does not end a COM read everywhere).
#include "platform/serial_port.h"

#include <windows.h>

#include <algorithm>

#include "platform/trace.h"
#include "platform/win32/win32_error.h"

namespace platform {

std::string ResolvePortDevice(const std::string& portName) {
  // The system resolves the name itself: "COM3" is a DOS device name, "//./COM10" a path in
  // the device namespace (the only way to reach a port from COM10 on).
  return portName;
}

struct SerialPort::Impl {
  Impl()
      : wake(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        readDone(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
        writeDone(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Impl() {
    for (HANDLE event : {wake, readDone, writeDone})
      if (event) CloseHandle(event);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  HANDLE handle = INVALID_HANDLE_VALUE;
  // Set by Wake until the read or nap that it ended takes it (a manual-reset event).
  const HANDLE wake;
  // The completions of the overlapped read and write (manual-reset events).
  const HANDLE readDone;
  const HANDLE writeDone;
  std::string name;
  std::string error;
  DWORD intervalMs = 0;  // the read's interval time-out
  DWORD totalMs = 0;     // the read's total time-out, 0 when it has none
  bool gone = false;     // the device went away: its settings can no longer be read
  DWORD failure = 0;     // the system's code of the last failure
  // OpenDevice: the line settings found at the opening, put back at close.
  DCB savedLine{};
  bool restoreLine = false;
  SerialPort::Refusal refusal = SerialPort::Refusal::kNone;

  // Takes a wake that is there now; true when there was one.
  bool TakeWake() {
    return wake && WaitForSingleObject(wake, 0) == WAIT_OBJECT_0 && ResetEvent(wake);
  }

  enum class ReadEnd { kDone, kWoken, kFailed };
  // One overlapped read by the port's time-outs; with `wakeable`, a Wake ends it too (the wake
  // is then taken). `got` is what came, also of a read that was woken or failed.
  ReadEnd ReadOnce(std::uint8_t* buffer, DWORD asked, bool wakeable, DWORD& got, DWORD& code);
  // The line's read time-outs as SetTimeouts keeps them, with `totalMs` for the whole read.
  bool ApplyTimeouts(DWORD readTotalMs);

  void Fail(const char* what, DWORD code) {
    failure = code;
    error = Win32ErrorText(what, code);
    Trace("%s: %s", name.c_str(), error.c_str());
  }
};

SerialPort::SerialPort() : impl_(new Impl) {}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(const std::string& portName) {
  Close();
  impl_->error.clear();
  impl_->name = ResolvePortDevice(portName);
  // Read and write, no sharing, the existing device only, overlapped I/O.
  const HANDLE handle = CreateFileA(impl_->name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    impl_->Fail("CreateFileA", GetLastError());
    return false;
  }
  impl_->handle = handle;
  impl_->gone = false;
  Trace("opened %s", impl_->name.c_str());
  return true;
}

bool SerialPort::Configure() {
  if (impl_->handle == INVALID_HANDLE_VALUE) {
    impl_->error = "port not open";
    return false;
  }
  // The port's own settings, with the four line values and a binary line written over them;
  // hardware flow control and buffer limits stay as they were.
  DCB line;
  ZeroMemory(&line, sizeof line);
  line.DCBlength = sizeof line;
  if (!GetCommState(impl_->handle, &line)) {
    impl_->Fail("GetCommState", GetLastError());
    return false;
  }
  line.BaudRate = CBR_115200;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  // A binary line whatever the port's last user left: no software flow control (0x11 and 0x13
  // would vanish from packets), no null stripping, no error character, no DSR sensitivity, and
  // no abort on error (after one framing error every later read would fail).
  line.fBinary = TRUE;
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fNull = FALSE;
  line.fErrorChar = FALSE;
  line.fDsrSensitivity = FALSE;
  line.fAbortOnError = FALSE;
  if (!SetCommState(impl_->handle, &line)) {
    impl_->Fail("SetCommState", GetLastError());
    return false;
  }
  Trace("%s: 115200 8N1 binary", impl_->name.c_str());
  return true;
}

bool SerialPort::SetTimeouts(int intervalMs, int totalMs) {
  impl_->intervalMs = static_cast<DWORD>(std::max(0, intervalMs));
  impl_->totalMs = static_cast<DWORD>(std::max(0, totalMs));
  if (impl_->handle == INVALID_HANDLE_VALUE) return false;
  return impl_->ApplyTimeouts(impl_->totalMs);
}

bool SerialPort::Impl::ApplyTimeouts(DWORD readTotalMs) {
  // The interval starts at the first byte received; the total at the start of the call. A
  // write gives up after half a second, so that output held by flow control cannot hold us.
  COMMTIMEOUTS timeouts;
  timeouts.ReadIntervalTimeout = intervalMs;
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = readTotalMs;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 500;
  if (!SetCommTimeouts(handle, &timeouts)) {
    Fail("SetCommTimeouts", GetLastError());
    return false;
  }
  return true;
}

namespace {

// Waits until `totalMs` have passed since `start`, or less when `wake` is set; true when woken
// (the wake is taken).
bool WaitOut(ULONGLONG start, DWORD totalMs, HANDLE wake) {
  const ULONGLONG elapsed = GetTickCount64() - start;
  const DWORD left = elapsed < totalMs ? static_cast<DWORD>(totalMs - elapsed) : 0;
  if (!wake) {
    Sleep(left);
    return false;
  }
  if (WaitForSingleObject(wake, left) != WAIT_OBJECT_0) return false;
  ResetEvent(wake);
  return true;
}

// What a read or a write may take beyond its own time-outs before it is given up on (a driver
// that does not keep them).
constexpr DWORD kOverdueMs = 1000;

// Ends the overlapped operation `done` and collects what it moved.
bool Finish(HANDLE handle, OVERLAPPED& done, DWORD& moved) {
  CancelIoEx(handle, &done);
  return GetOverlappedResult(handle, &done, &moved, TRUE);
}

}  // namespace

SerialPort::Impl::ReadEnd SerialPort::Impl::ReadOnce(std::uint8_t* buffer, DWORD asked,
                                                     bool wakeable, DWORD& got, DWORD& code) {
  got = 0;
  code = 0;
  OVERLAPPED read{};
  read.hEvent = readDone;
  ResetEvent(readDone);
  if (!ReadFile(handle, buffer, asked, nullptr, &read)) {
    code = GetLastError();
    if (code != ERROR_IO_PENDING) return ReadEnd::kFailed;
    code = 0;
    const HANDLE events[] = {readDone, wake};
    const DWORD limit = totalMs > 0 ? totalMs + kOverdueMs : INFINITE;
    const DWORD ended = WaitForMultipleObjects(wakeable && wake ? 2 : 1, events, FALSE, limit);
    if (ended == WAIT_OBJECT_0 + 1) {
      Finish(handle, read, got);
      ResetEvent(wake);
      return ReadEnd::kWoken;
    }
    if (ended != WAIT_OBJECT_0) {
      Trace("%s: the read outlived its time-outs", name.c_str());
      Finish(handle, read, got);
      return ReadEnd::kDone;
    }
  }
  if (!GetOverlappedResult(handle, &read, &got, FALSE)) {
    code = GetLastError();
    // Wine ends a read by its time-outs with this code; Windows as a read that succeeded.
    if (code == ERROR_TIMEOUT) return ReadEnd::kDone;
    return ReadEnd::kFailed;
  }
  return ReadEnd::kDone;
}

std::size_t SerialPort::Read(std::uint8_t* buffer, std::size_t count) {
  if (impl_->handle == INVALID_HANDLE_VALUE || count == 0) return 0;
  const ULONGLONG start = GetTickCount64();
  if (impl_->gone) {
    // Every read of a device that has gone takes its time-out, as a silent line's would.
    WaitOut(start, impl_->totalMs, impl_->wake);
    Trace("%s: read nothing: the device has gone", impl_->name.c_str());
    return 0;
  }
  const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(count, MAXDWORD));
  if (impl_->TakeWake()) {
    Trace("%s: read woken", impl_->name.c_str());
    return 0;
  }
  DWORD got = 0;
  DWORD failure = 0;
  const Impl::ReadEnd end = impl_->ReadOnce(buffer, asked, true, got, failure);
  if (end == Impl::ReadEnd::kWoken) {
    Trace("%s: read woken", impl_->name.c_str());
    // A read that was receiving bytes is not cut short: the rest may still come, each byte
    // within the interval time-out of the one before.
    if (got > 0 && got < asked && impl_->intervalMs > 0 &&
        impl_->ApplyTimeouts(impl_->intervalMs)) {
      DWORD more = 0;
      impl_->ReadOnce(buffer + got, asked - got, false, more, failure);
      got += more;
      impl_->ApplyTimeouts(impl_->totalMs);
    }
    TraceRead(impl_->name.c_str(), buffer, got, asked);
    return got;
  }
  if (end == Impl::ReadEnd::kFailed) {
    Trace("%s: %s", impl_->name.c_str(), Win32ErrorText("ReadFile", failure).c_str());
    got = 0;
    // A line error stops the port's reads until it is cleared.
    DWORD errors = 0;
    if (ClearCommError(impl_->handle, &errors, nullptr) && errors != 0)
      Trace("%s: line errors 0x%lx cleared", impl_->name.c_str(),
            static_cast<unsigned long>(errors));
  }
  if (got == 0) {
    // A read that brought nothing: is the device still there? One that has gone (a removed
    // USB adapter, a serial line that hung up) no longer gives its settings. Windows then fails
    // each read at once; Wine keeps waking up until the time-out, at full speed. Either way the
    // later reads must not touch it, or a caller that reads in a loop would spin.
    DCB line;
    ZeroMemory(&line, sizeof line);
    line.DCBlength = sizeof line;
    if (!GetCommState(impl_->handle, &line)) {
      impl_->gone = true;
      Trace("%s: %s: the device has gone", impl_->name.c_str(),
            Win32ErrorText("GetCommState", GetLastError()).c_str());
    }
    // Nothing came before the total time-out ran: the time-outs cannot end a read that early,
    // so the read failed. Wait out the rest, as a silent line would; the read that found the
    // device gone ends at once, as its caller now knows.
    if (!impl_->gone && impl_->totalMs > 0 && GetTickCount64() - start < impl_->totalMs) {
      Trace("%s: read ended early with nothing, waiting out the time-out", impl_->name.c_str());
      if (WaitOut(start, impl_->totalMs, impl_->wake)) Trace("%s: read woken", impl_->name.c_str());
    }
  }
  TraceRead(impl_->name.c_str(), buffer, got, asked);
  return got;
}

std::size_t SerialPort::Write(const std::uint8_t* data, std::size_t count) {
  if (impl_->handle == INVALID_HANDLE_VALUE) return 0;
  std::size_t done = 0;
  while (done < count) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count - done, MAXDWORD));
    DWORD written = 0;
    OVERLAPPED write{};
    write.hEvent = impl_->writeDone;
    ResetEvent(impl_->writeDone);
    if (!WriteFile(impl_->handle, data + done, chunk, nullptr, &write) &&
        GetLastError() != ERROR_IO_PENDING) {
      Trace("%s: %s", impl_->name.c_str(), Win32ErrorText("WriteFile", GetLastError()).c_str());
      break;
    }
    // The write time-out (half a second) ends a write that the line does not take.
    const bool ended = WaitForSingleObject(impl_->writeDone, 500 + kOverdueMs) == WAIT_OBJECT_0;
    const bool ok = ended ? GetOverlappedResult(impl_->handle, &write, &written, FALSE) != 0
                          : Finish(impl_->handle, write, written);
    if (!ok && written == 0) {
      Trace("%s: %s", impl_->name.c_str(), Win32ErrorText("WriteFile", GetLastError()).c_str());
      break;
    }
    if (written == 0) break;
    done += written;
  }
  Trace("%s: wrote %lu of %lu bytes", impl_->name.c_str(), static_cast<unsigned long>(done),
        static_cast<unsigned long>(count));
  return done;
}

void SerialPort::Wake() {
  // The read waits on this event beside its own completion.
  if (impl_->wake) SetEvent(impl_->wake);
}

bool SerialPort::Nap(int ms) {
  return WaitOut(GetTickCount64(), static_cast<DWORD>(std::max(0, ms)), impl_->wake);
}

bool SerialPort::Gone() const { return impl_->gone; }

std::size_t SerialPort::Buffered() const {
  if (impl_->handle == INVALID_HANDLE_VALUE || impl_->gone) return 0;
  DWORD errors = 0;
  COMSTAT status;
  if (!ClearCommError(impl_->handle, &errors, &status)) return 0;
  return status.cbInQue;
}

void SerialPort::Close() {
  if (impl_->handle == INVALID_HANDLE_VALUE) return;
  if (impl_->restoreLine && !impl_->gone && SetCommState(impl_->handle, &impl_->savedLine))
    Trace("%s: line settings put back", impl_->name.c_str());
  impl_->restoreLine = false;
  CloseHandle(impl_->handle);
  Trace("closed %s", impl_->name.c_str());
  impl_->handle = INVALID_HANDLE_VALUE;
}

bool SerialPort::IsOpen() const { return impl_->handle != INVALID_HANDLE_VALUE; }

const std::string& SerialPort::LastError() const { return impl_->error; }

// ---- coming back to a device that went away ----

bool SerialPort::Reopen() {
  // The system names a port by its number alone: the same COMn as at the first opening.
  const std::string name = impl_->name;
  if (name.empty()) {
    impl_->error = "the port was never opened";
    return false;
  }
  return Open(name);
}

// ---- A device opened by its path, for the set-up tools ------------------------------------

bool SerialPort::OpenDevice(const std::string& devicePath, Latency) {
  impl_->refusal = Refusal::kNone;
  if (!Open(devicePath)) {
    switch (impl_->failure) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        impl_->refusal = Refusal::kMissing;
        break;
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
        // A COM port is one program's at a time: "access denied" is another program's hold.
        impl_->refusal = Refusal::kHeld;
        impl_->error = "in use by another program (" + impl_->error + ")";
        break;
      default:
        impl_->refusal = Refusal::kOther;
        break;
    }
    return false;
  }
  ZeroMemory(&impl_->savedLine, sizeof impl_->savedLine);
  impl_->savedLine.DCBlength = sizeof impl_->savedLine;
  if (!GetCommState(impl_->handle, &impl_->savedLine)) {
    impl_->Fail("GetCommState", GetLastError());
    impl_->refusal = Refusal::kNotTerminal;
    Close();
    return false;
  }
  impl_->restoreLine = true;
  return true;
}

SerialPort::Refusal SerialPort::LastRefusal() const { return impl_->refusal; }

std::size_t SerialPort::DropWaitingInput() {
  std::size_t dropped = 0;
  // Only what the driver holds now, each read of bytes that are there and returns at once.
  for (int round = 0; round < 64; ++round) {
    const std::size_t waiting = Buffered();
    if (waiting == 0) break;
    std::uint8_t chunk[512];
    DWORD got = 0;
    DWORD failure = 0;
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(waiting, sizeof chunk));
    if (impl_->ReadOnce(chunk, asked, false, got, failure) != Impl::ReadEnd::kDone || got == 0)
      break;
    dropped += got;
  }
  if (dropped > 0) Trace("%s: %zu waiting bytes dropped", impl_->name.c_str(), dropped);
  return dropped;
}

}  // namespace platform
