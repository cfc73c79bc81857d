// The meter behind a network server: socket://HOST:PORT (raw TCP) and
// rfc2217://HOST:PORT (Telnet with the COM port option, whose server is asked for
// the meter kind's line settings). Opening only starts the work: the host is looked
// up apart from the program, the connection is made without waiting and the RFC 2217
// handshake is answered as its bytes come, each step taken when advance() is called,
// so the window never stops for a slow name server or a silent host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meter/link.h"
#include "meter/port_address.h"
#include "meter/rfc2217.h"
#include "platform/network.h"

namespace dialwise {

// How long a host may take to be looked up, and one address to take the connection.
inline constexpr int64_t kLookupLimitMs = 10000;
inline constexpr int64_t kConnectLimitMs = 5000;
// How often a lookup is looked at: the system cannot wake the loop for it.
inline constexpr int64_t kLookupLookMs = 50;

// The meter's line settings as the COM port option asks for them.
LineSettings com_port_settings(const platform::LineSettings& line);
// The reverse, for a serial port the program opens itself (mark and space parity and
// 1.5 stop bits have no place there: they stay as none and 1).
platform::LineSettings platform_line_settings(const LineSettings& settings);

class NetworkLink final : public Link {
 public:
  int open(const std::string& name, const platform::LineSettings& line) override;
  Readiness advance(int64_t now_ms) override;
  std::string failure() const override { return failure_; }
  int read_available(std::string& into) override;
  void write(std::string_view bytes, const std::function<void(int error)>& on_error) override;
  bool hung_up() override;
  void close() override;
  void add_waits(platform::WaitSet& set, int64_t now_ms) override;

 private:
  enum class Stage : uint8_t { kClosed, kLooking, kConnecting, kNegotiating, kReady, kFailed };
  void connect_next(int64_t now_ms);
  void negotiate(int64_t now_ms);
  void fail(std::string reason);
  void drop_connection();
  void flush();
  void take_in(const std::string& bytes, int64_t now_ms, std::string& data);
  void tell_warnings();

  std::string name_;
  PortAddress address_;
  LineSettings settings_;
  Stage stage_ = Stage::kClosed;
  std::string failure_;
  int lookup_ = 0;
  int64_t stage_started_ms_ = 0;
  std::vector<platform::NetAddress> addresses_;
  size_t next_address_ = 0;
  std::string last_connect_error_;
  int connection_ = 0;
  std::optional<rfc2217::ClientSession> session_;
  std::string early_data_;  // the meter's bytes that came with the handshake
  std::string outgoing_;    // on the wire's terms (escaped), not yet taken by the system
  bool gone_ = false;
};

}  // namespace dialwise
