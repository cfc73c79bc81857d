// The real meter port on Windows: \\.\COMn opened exclusively (share mode 0), set to
// 9600 8N1 without any flow control, reads that never wait, the count of waiting bytes
// from ClearCommError, single-byte ReadFile and WriteFile (a write gives up after one
// second), and CloseHandle.
#include "platform/win32/win32_services.h"

#include <windows.h>

#include "core/base/errors.h"
#include "platform/port_names.h"
#include "platform/win32/error_numbers.h"

namespace dialwise::platform::win32 {
namespace {

constexpr DWORD kWriteTimeoutMs = 1000;

// The meter's line settings on top of what the driver has.
void make_meter_settings(DCB& dcb) {
  dcb.BaudRate = CBR_9600;            // the meter's fixed speed
  dcb.ByteSize = 8;                   // eight data bits
  dcb.Parity = NOPARITY;              // no parity bit ...
  dcb.fParity = FALSE;                // ... and no parity check
  dcb.StopBits = ONESTOPBIT;          // one stop bit
  dcb.fBinary = TRUE;                 // every byte passes; no end-of-file byte
  dcb.EofChar = 26;
  // No flow control of any kind: the meter's cable carries no handshake lines, and
  // XON/XOFF would swallow the bytes 17 and 19 and let a stray 19 stop our output.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;  // the lines held on, never used as handshake
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fErrorChar = FALSE;             // bytes with a parity error arrive as they came
  dcb.fNull = FALSE;                  // null bytes are kept
  dcb.fAbortOnError = FALSE;          // an error does not stop reads and writes
}

class CommSerialPort final : public SerialPort {
 public:
  ~CommSerialPort() override { close(); }

  int open(const std::string& name) override {
    close();
    if (!com_port_number(name)) return kFileNotFound;
    // The \\.\ form names every port, COM10 and above included.
    const std::string device = "\\\\.\\" + name;
    HANDLE port = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) return error_number(Operation::kOpenPort, GetLastError());
    if (!apply_meter_settings(port)) {
      CloseHandle(port);
      return kDeviceUnavailable;
    }
    port_ = port;
    return 0;
  }

  int pending() override {
    if (port_ == INVALID_HANDLE_VALUE) return 0;
    // Also clears a framing, parity or overrun error, which is not reported.
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(port_, &errors, &status)) return 0;  // an unplugged adapter
    return status.cbInQue > INT32_MAX ? INT32_MAX : static_cast<int>(status.cbInQue);
  }

  int read_byte(unsigned char& byte) override {
    byte = 0;
    if (port_ == INVALID_HANDLE_VALUE) return kBadFileNameOrNumber;
    DWORD got = 0;
    if (!ReadFile(port_, &byte, 1, &got, nullptr)) {
      return error_number(Operation::kPortIo, GetLastError());
    }
    if (got == 0) byte = 0;  // none there reads as byte 0
    return 0;
  }

  int write_byte(unsigned char byte) override {
    if (port_ == INVALID_HANDLE_VALUE) return kBadFileNameOrNumber;
    DWORD put = 0;
    if (!WriteFile(port_, &byte, 1, &put, nullptr)) {
      return error_number(Operation::kPortIo, GetLastError());
    }
    // The write time-out passed without the driver taking the byte.
    return put == 1 ? 0 : kDeviceUnavailable;
  }

  // A port whose adapter was pulled refuses every query; a port that is there answers.
  bool hung_up() override {
    if (port_ == INVALID_HANDLE_VALUE) return false;
    DWORD errors = 0;
    COMSTAT status{};
    return !ClearCommError(port_, &errors, &status);
  }

  void close() override {
    if (port_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(port_);
    port_ = INVALID_HANDLE_VALUE;
  }

 private:
  static bool apply_meter_settings(HANDLE port) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb)) return false;
    make_meter_settings(dcb);
    if (!SetCommState(port, &dcb)) return false;
    // Reads return at once with what is there, possibly nothing; a write waits at
    // most a second for the driver.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    return SetCommTimeouts(port, &timeouts) != 0;
  }

  HANDLE port_ = INVALID_HANDLE_VALUE;
};

}  // namespace

SerialPort& win32_serial_port() {
  static CommSerialPort port;
  return port;
}

}  // namespace dialwise::platform::win32
