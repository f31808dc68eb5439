// The serial face on Windows: a COM port through CreateFileA, its line set with the DCB of
// GetCommState/SetCommState, its read time-outs with SetCommTimeouts, synchronous ReadFile and
// WriteFile; a read is woken early by cancelling it from the waking thread (CancelIoEx).
#include "platform/serial_port.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "platform/trace.h"
#include "platform/win32/win32_error.h"

namespace platform {

std::string ResolvePortDevice(const std::string& portName) {
  // The system resolves the name itself: "COM3" is a DOS device name, "//./COM10" a path in
  // the device namespace (the only way to reach a port from COM10 on).
  return portName;
}

struct SerialPort::Impl {
  Impl() : wake(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Impl() {
    if (wake) CloseHandle(wake);
    if (HANDLE thread = reader.exchange(nullptr)) CloseHandle(thread);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  HANDLE handle = INVALID_HANDLE_VALUE;
  // Set by Wake until the read or nap that it ended takes it (a manual-reset event).
  const HANDLE wake;
  // A Read is between its look at `wake` and the end of its ReadFile: a Wake cancels it.
  std::atomic<bool> inRead{false};
  // The thread that reads, for a cancel of its synchronous ReadFile (opened at its first read).
  std::atomic<HANDLE> reader{nullptr};
  DWORD readerId = 0;
  std::string name;
  std::string error;
  DWORD totalMs = 0;  // the read's total time-out, 0 when it has none
  bool gone = false;  // the device went away: its settings can no longer be read
  DWORD failure = 0;  // the system's code of the last failure
  // OpenDevice: the line settings found at the opening, put back at close.
  DCB savedLine{};
  bool restoreLine = false;
  SerialPort::Refusal refusal = SerialPort::Refusal::kNone;

  // Takes a wake that is there now; true when there was one.
  bool TakeWake() {
    return wake && WaitForSingleObject(wake, 0) == WAIT_OBJECT_0 && ResetEvent(wake);
  }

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
  // Read and write, no sharing, the existing device only, no overlapped I/O.
  const HANDLE handle = CreateFileA(impl_->name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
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
  impl_->totalMs = static_cast<DWORD>(std::max(0, totalMs));
  if (impl_->handle == INVALID_HANDLE_VALUE) return false;
  // The interval starts at the first byte received; the total at the start of the call. A
  // write gives up after half a second, so that output held by flow control cannot hold us.
  COMMTIMEOUTS timeouts;
  timeouts.ReadIntervalTimeout = static_cast<DWORD>(std::max(0, intervalMs));
  timeouts.ReadTotalTimeoutMultiplier = 0;
  timeouts.ReadTotalTimeoutConstant = impl_->totalMs;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 500;
  if (!SetCommTimeouts(impl_->handle, &timeouts)) {
    impl_->Fail("SetCommTimeouts", GetLastError());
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

}  // namespace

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
  DWORD got = 0;
  if (impl_->readerId != GetCurrentThreadId()) {
    impl_->readerId = GetCurrentThreadId();
    HANDLE thread = OpenThread(THREAD_TERMINATE, FALSE, impl_->readerId);
    if (HANDLE before = impl_->reader.exchange(thread)) CloseHandle(before);
  }
  impl_->inRead = true;
  if (impl_->TakeWake()) {
    impl_->inRead = false;
    Trace("%s: read woken", impl_->name.c_str());
    return 0;
  }
  const BOOL ok = ReadFile(impl_->handle, buffer, asked, &got, nullptr);
  const DWORD failure = ok ? 0 : GetLastError();
  impl_->inRead = false;
  if (!ok && failure == ERROR_OPERATION_ABORTED) {
    impl_->TakeWake();
    Trace("%s: read woken", impl_->name.c_str());
    TraceRead(impl_->name.c_str(), buffer, got, asked);
    return got;
  }
  if (!ok) {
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
    if (!WriteFile(impl_->handle, data + done, chunk, &written, nullptr)) {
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
  if (!impl_->wake) return;
  SetEvent(impl_->wake);
  // A read that has looked at the event already is cancelled (the reading thread's synchronous
  // I/O, or the port's I/O where the system knows it so). It may not have reached the
  // system yet (nothing to cancel then): tried again for a little while, until it has or ends.
  for (int attempt = 0; attempt < 20 && impl_->inRead; ++attempt) {
    const HANDLE thread = impl_->reader.load();
    if ((thread && CancelSynchronousIo(thread)) || CancelIoEx(impl_->handle, nullptr)) return;
    Sleep(1);
  }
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
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(waiting, sizeof chunk));
    if (!ReadFile(impl_->handle, chunk, asked, &got, nullptr) || got == 0) break;
    dropped += got;
  }
  if (dropped > 0) Trace("%s: %zu waiting bytes dropped", impl_->name.c_str(), dropped);
  return dropped;
}

}  // namespace platform
