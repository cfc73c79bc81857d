// The client's side of RFC 2217 (Telnet COM-PORT-OPTION): the option negotiation, the
// line settings asked of the server's serial port and the check of each answer. A pure
// state machine: events from the Telnet decoder and the time go in, bytes to send
// and the verdict come out. ClientSession puts it together with the decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "meter/line_settings.h"
#include "meter/telnet_codec.h"

namespace dialwise::rfc2217 {

// The client's subnegotiation codes; the server answers each with the code plus 100.
constexpr uint8_t kSignature = 0;
constexpr uint8_t kSetBaudRate = 1;
constexpr uint8_t kSetDataSize = 2;
constexpr uint8_t kSetParity = 3;
constexpr uint8_t kSetStopSize = 4;
constexpr uint8_t kSetControl = 5;
constexpr uint8_t kNotifyLineState = 6;
constexpr uint8_t kNotifyModemState = 7;
constexpr uint8_t kFlowControlSuspend = 8;
constexpr uint8_t kFlowControlResume = 9;
constexpr uint8_t kSetLineStateMask = 10;
constexpr uint8_t kSetModemStateMask = 11;
constexpr uint8_t kPurgeData = 12;
constexpr uint8_t kServerAnswer = 100;

struct HandshakeOptions {
  // How long the server may take to take up the option and answer the four port
  // settings (pyserial's timeout=, 3 s by default).
  int64_t timeout_ms = 3000;
  // How long to wait, once the port settings are answered, for the answers to
  // SET-CONTROL. Some servers never answer a DTR or RTS request they cannot carry out
  // (ser2net on a pseudo-terminal), so a missing answer is a warning, not a failure.
  int64_t control_grace_ms = 300;
  // pyserial's ign_set_control: the answers to SET-CONTROL are not awaited or checked.
  bool ignore_set_control = false;
  // pyserial's poll_modem: the server keeps reporting the modem lines. Otherwise the
  // client masks them off, so an idle port sends nothing.
  bool poll_modem = false;
};

enum class HandshakeState : uint8_t {
  kNegotiating,  // waiting for the option or for answers
  kConfigured,   // the server's port has the line settings: the meter may be spoken to
  kFailed,       // failure() says why; the connection is of no use
};

class ClientHandshake {
 public:
  explicit ClientHandshake(const LineSettings& settings, HandshakeOptions options = {});

  // The client's opening offers: BINARY and SUPPRESS-GO-AHEAD both ways, and WILL
  // COM-PORT-OPTION. The time limit runs from now.
  std::string start(int64_t now_ms);
  // One event from the decoder; returns what to send in answer (often nothing). The
  // server's requests are answered: BINARY and SUPPRESS-GO-AHEAD are accepted both
  // ways and COM-PORT-OPTION from the client's side, anything else (ECHO, ...) is
  // refused. Once the server takes up the COM port option, the line settings go out.
  std::string handle(const telnet::Event& event, int64_t now_ms);
  // Time has passed: a missing answer may fail the handshake or end the wait for the
  // answers to SET-CONTROL.
  void tick(int64_t now_ms);
  // When tick() has something to decide; none once configured or failed.
  std::optional<int64_t> deadline() const;

  HandshakeState state() const { return state_; }
  bool configured() const { return state_ == HandshakeState::kConfigured; }
  // One line: why the server's port is of no use (empty unless failed).
  const std::string& failure() const { return failure_; }
  // Things worth telling the user that do not stop the meter: a SET-CONTROL answered
  // otherwise or not at all. Each is handed out once.
  std::vector<std::string> take_warnings();

  // What the server last reported: the modem lines (128 CD, 64 RI, 32 DSR, 16 CTS,
  // the low four bits their changes), the line state, and whether it asked the client
  // to stop sending (FLOWCONTROL-SUSPEND until -RESUME).
  uint8_t modem_state() const { return modem_state_; }
  uint8_t line_state() const { return line_state_; }
  bool sending_suspended() const { return suspended_; }

 private:
  // The client's and the server's side of each option, as RFC 1143 keeps them.
  enum class Side : uint8_t { kNo, kWantYes, kYes };
  struct Request {
    uint8_t code;
    std::string value;
    bool answered = false;
  };

  std::string on_negotiation(uint8_t verb, uint8_t option, int64_t now_ms);
  std::string on_com_port(const std::string& value, int64_t now_ms);
  std::string send_settings(int64_t now_ms);
  void check_port_answer(Request& request, const std::string& answer);
  void check_control_answer(uint8_t answer);
  void settle(int64_t now_ms);
  void fail(std::string reason);

  LineSettings settings_;
  HandshakeOptions options_;
  HandshakeState state_ = HandshakeState::kNegotiating;
  std::string failure_;
  std::vector<std::string> warnings_;
  Side mine_[256] = {};    // options the client performs
  Side theirs_[256] = {};  // options the server performs
  bool settings_sent_ = false;
  int64_t started_ms_ = 0;
  std::optional<int64_t> port_answered_ms_;  // when the four port settings were answered
  std::vector<Request> port_requests_;       // baud, data size, parity, stop size
  std::vector<Request> control_requests_;    // SET-CONTROL, in the order sent
  uint8_t modem_state_ = 0;
  uint8_t line_state_ = 0;
  bool suspended_ = false;
};

// The Telnet decoder and the handshake on one connection: what a network link needs.
class ClientSession {
 public:
  explicit ClientSession(const LineSettings& settings, HandshakeOptions options = {})
      : handshake_(settings, options) {}

  std::string start(int64_t now_ms) { return handshake_.start(now_ms); }
  // Bytes from the server: the meter's data is appended to `data`; returns what to
  // send back.
  std::string receive(std::string_view bytes, int64_t now_ms, std::string& data);
  // The program's bytes for the meter, ready for the wire.
  static std::string encode(std::string_view data) { return telnet::escape_data(data); }

  ClientHandshake& handshake() { return handshake_; }
  const ClientHandshake& handshake() const { return handshake_; }

 private:
  telnet::Decoder decoder_;
  ClientHandshake handshake_;
  std::vector<telnet::Event> events_;
};

// The name of a SET-CONTROL value for messages: "DTR on", "no flow control".
std::string control_name(uint8_t value);

}  // namespace dialwise::rfc2217
