// The real meter port on Windows: \\.\COMn opened exclusively (share mode 0), set to
// the meter kind's line settings, reads of whatever waits in one ReadFile that never
// waits, single-byte WriteFile (a write gives up after one second), and CloseHandle.
// The main loop has no handle to wait on for the port's bytes here: it looks again
// after a short time.
#include "platform/win32/platform_services.h"

#include <windows.h>

#include "base/errors.h"
#include "platform/port_names.h"
#include "platform/win32/error_numbers.h"

namespace dialwise::platform::win32 {
namespace {

constexpr DWORD kWriteTimeoutMs = 1000;

// The meter's line settings on top of what the driver has. False for a frame the
// driver's structure cannot hold.
bool make_meter_settings(DCB& dcb, const LineSettings& line) {
  if (line.baud <= 0 || line.data_bits < 5 || line.data_bits > 8 ||
      (line.stop_bits != 1 && line.stop_bits != 2)) {
    return false;
  }
  dcb.BaudRate = static_cast<DWORD>(line.baud);
  dcb.ByteSize = static_cast<BYTE>(line.data_bits);
  dcb.Parity = line.parity == Parity::odd    ? ODDPARITY
               : line.parity == Parity::even ? EVENPARITY
                                             : NOPARITY;
  dcb.fParity = FALSE;  // a parity error is not ours to judge: bytes pass
  dcb.StopBits = line.stop_bits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;  // every byte passes; no end-of-file byte
  dcb.EofChar = 26;
  // Only the flow control the meter uses: XON/XOFF on a meter without it would
  // swallow the bytes 17 and 19 and let a stray 19 stop our output.
  const bool hardware = line.flow == FlowControl::rts_cts;
  const bool software = line.flow == FlowControl::xon_xoff;
  dcb.fOutxCtsFlow = hardware ? TRUE : FALSE;
  const bool dsr = line.flow == FlowControl::dtr_dsr;
  dcb.fOutxDsrFlow = dsr ? TRUE : FALSE;
  dcb.fDsrSensitivity = FALSE;
  // The lines held as the meter wants them, used as handshake only for RTS/CTS and
  // DTR/DSR.
  dcb.fDtrControl = dsr        ? DTR_CONTROL_HANDSHAKE
                    : line.dtr ? DTR_CONTROL_ENABLE
                               : DTR_CONTROL_DISABLE;
  dcb.fRtsControl = hardware   ? RTS_CONTROL_HANDSHAKE
                    : line.rts ? RTS_CONTROL_ENABLE
                               : RTS_CONTROL_DISABLE;
  dcb.fOutX = software ? TRUE : FALSE;
  dcb.fInX = software ? TRUE : FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  dcb.fErrorChar = FALSE;     // bytes with a parity error arrive as they came
  dcb.fNull = FALSE;          // null bytes are kept
  dcb.fAbortOnError = FALSE;  // an error does not stop reads and writes
  return true;
}

class WindowsSerialPort final : public SerialPort {
 public:
  ~WindowsSerialPort() override { close(); }

  int open(const std::string& name, const LineSettings& line) override {
    close();
    if (!com_port_number(name)) return kFileNotFound;
    // The \\.\ form names every port, COM10 and above included.
    const std::string device = "\\\\.\\" + name;
    HANDLE port = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0 /* exclusive */,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) return error_number(Operation::kOpenPort, GetLastError());
    if (!apply_meter_settings(port, line)) {
      CloseHandle(port);
      return kDeviceUnavailable;
    }
    port_ = port;
    return 0;
  }

  int read_available(std::string& into) override {
    if (port_ == INVALID_HANDLE_VALUE) return kBadFileNameOrNumber;
    // A framing, parity or overrun error is cleared, and not reported; an adapter
    // that was pulled refuses the query and reads as nothing (hung_up tells).
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(port_, &errors, &status)) return 0;
    if (status.cbInQue == 0) return 0;
    char block[kPortReadBytes];
    const DWORD wanted = status.cbInQue < sizeof block ? status.cbInQue : sizeof block;
    DWORD got = 0;
    // The read time-outs make ReadFile return at once with what is there.
    if (!ReadFile(port_, block, wanted, &got, nullptr)) {
      return error_number(Operation::kPortIo, GetLastError());
    }
    into.append(block, got);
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

  std::optional<Waitable> waitable() override { return std::nullopt; }

  void close() override {
    if (port_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(port_);
    port_ = INVALID_HANDLE_VALUE;
  }

 private:
  static bool apply_meter_settings(HANDLE port, const LineSettings& line) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb)) return false;
    if (!make_meter_settings(dcb, line)) return false;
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
  static WindowsSerialPort port;
  return port;
}

}  // namespace dialwise::platform::win32
