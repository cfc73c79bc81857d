// The RFC 2217 client: which options it takes, the settings it asks of the far port,
// and how each answer is judged. Value encodings and names come from tables.
#include "meter/rfc2217.h"

#include <algorithm>
#include <utility>

namespace dialwise::rfc2217 {
namespace {

using telnet::Event;

// Runs the client's half of the COM port negotiation without touching a socket or a clock. start()
// returns the opening offers, handle() takes one decoded event and returns the bytes to send, and
// tick() applies the time limits. Once the server accepts the option, send_settings() sends the
// requests and remembers them; each answer marks one off, and settle() declares the port
// configured when none is open or the grace time is over. fail() is the other way out. start() has
// to come before tick(), since the time limit counts from the moment it stores.
char as_char(uint8_t byte) { return static_cast<char>(byte); }

// Options the client performs on request, and those it lets the server perform.
bool client_takes(uint8_t option) {
  return option == telnet::kBinary || option == telnet::kSuppressGoAhead ||
         option == telnet::kComPort;
}
// COM-PORT-OPTION is performed by the client alone, so a server that offers WILL for it is
// answered DONT.
bool server_may(uint8_t option) {
  return option == telnet::kBinary || option == telnet::kSuppressGoAhead;
}

struct ParityCode {
  Parity parity;
  uint8_t code;
};
// Read in both directions: send_settings() looks up the code for a parity, setting_text() the
// parity for a code the server sent.
constexpr ParityCode kParityCodes[] = {{Parity::kNone, 1},
                                       {Parity::kOdd, 2},
                                       {Parity::kEven, 3},
                                       {Parity::kMark, 4},
                                       {Parity::kSpace, 5}};

struct StopCode {
  StopBits stop_bits;
  uint8_t code;
};
// The codes do not follow the length: two stop bits are 2, one and a half are 3.
constexpr StopCode kStopCodes[] = {
    {StopBits::kOne, 1}, {StopBits::kTwo, 2}, {StopBits::kOneAndHalf, 3}};

// SET-CONTROL values, their names, and the group an answer is matched in: a server
// answers a DTR request with a DTR state, a flow request with a flow setting.
enum class ControlGroup : uint8_t { kFlowOut, kBreak, kDtr, kRts, kFlowIn, kUnknown };
struct ControlEntry {
  uint8_t value;
  const char* name;
  ControlGroup group;
};
// A group is not a run of values: 17 and 19 belong with the outbound flow settings 0 to 3, 18 with
// the inbound ones 13 to 16. A value added here needs the right group, or its answer is matched to
// another request.
constexpr ControlEntry kControls[] = {
    {0, "ask flow control", ControlGroup::kFlowOut},
    {1, "no flow control", ControlGroup::kFlowOut},
    {2, "XON/XOFF flow control", ControlGroup::kFlowOut},
    {3, "hardware flow control", ControlGroup::kFlowOut},
    {4, "ask BREAK", ControlGroup::kBreak},
    {5, "BREAK on", ControlGroup::kBreak},
    {6, "BREAK off", ControlGroup::kBreak},
    {7, "ask DTR", ControlGroup::kDtr},
    {8, "DTR on", ControlGroup::kDtr},
    {9, "DTR off", ControlGroup::kDtr},
    {10, "ask RTS", ControlGroup::kRts},
    {11, "RTS on", ControlGroup::kRts},
    {12, "RTS off", ControlGroup::kRts},
    {13, "ask inbound flow control", ControlGroup::kFlowIn},
    {14, "no inbound flow control", ControlGroup::kFlowIn},
    {15, "inbound XON/XOFF flow control", ControlGroup::kFlowIn},
    {16, "inbound hardware flow control", ControlGroup::kFlowIn},
    {17, "DCD flow control", ControlGroup::kFlowOut},
    {18, "DTR flow control", ControlGroup::kFlowIn},
    {19, "DSR flow control", ControlGroup::kFlowOut},
};

const ControlEntry* control_entry(uint8_t value) {
  for (const ControlEntry& entry : kControls) {
    if (entry.value == value) return &entry;
  }
  return nullptr;
}

// A value outside the table gives kUnknown, a group that no request sent by send_settings() has,
// so such an answer can only be matched by age.
ControlGroup control_group(uint8_t value) {
  const ControlEntry* entry = control_entry(value);
  return entry ? entry->group : ControlGroup::kUnknown;
}

// The SET-CONTROL values that put the flow control in place.
struct FlowValues {
  FlowControl flow;
  std::vector<uint8_t> values;
};
// The two values of kDtrDsr lie in different groups, so each gets its own answer matched whichever
// comes first.
const FlowValues kFlowValues[] = {
    {FlowControl::kNone, {1}},
    {FlowControl::kXonXoff, {2}},
    {FlowControl::kRtsCts, {3}},
    // The client waits for DSR before it sends (outbound) and drops DTR to hold the
    // meter back (inbound).
    {FlowControl::kDtrDsr, {19, 18}},
};

// Meant for the four port settings only: any code but the first three is named SET-STOPSIZE.
std::string port_request_name(uint8_t code) {
  switch (code) {
    case kSetBaudRate:
      return "SET-BAUDRATE";
    case kSetDataSize:
      return "SET-DATASIZE";
    case kSetParity:
      return "SET-PARITY";
    default:
      return "SET-STOPSIZE";
  }
}

// Most significant byte first: 00 00 25 80 gives 0x2580, 9600. More than four bytes would push the
// first ones out of the value.
uint32_t big_endian(std::string_view bytes) {
  uint32_t value = 0;
  for (char c : bytes) value = (value << 8) | static_cast<uint8_t>(c);
  return value;
}

// The inverse of big_endian(), and four bytes for any rate: 9600 becomes 00 00 25 80.
// check_port_answer() compares the answer with exactly these bytes.
std::string baud_value(uint32_t baud) {
  return {as_char(static_cast<uint8_t>(baud >> 24)), as_char(static_cast<uint8_t>(baud >> 16)),
          as_char(static_cast<uint8_t>(baud >> 8)), as_char(static_cast<uint8_t>(baud))};
}

// What a port setting's value means, for the message when the server set another.
std::string setting_text(uint8_t code, std::string_view value) {
  const uint8_t byte = value.empty() ? 0 : static_cast<uint8_t>(value[0]);
  switch (code) {
    case kSetBaudRate:
      return std::to_string(big_endian(value)) + " baud";
    case kSetDataSize:
      return std::to_string(byte) + " data bits";
    case kSetParity:
      for (const ParityCode& entry : kParityCodes) {
        if (entry.code == byte) return std::string("parity ") + parity_name(entry.parity);
      }
      // The server may answer with a code that the table lacks; the message then shows the bare
      // number.
      return "parity code " + std::to_string(byte);
    default:
      for (const StopCode& entry : kStopCodes) {
        if (entry.code == byte) {
          return std::string(stop_bits_name(entry.stop_bits)) +
                 (entry.stop_bits == StopBits::kOne ? " stop bit" : " stop bits");
        }
      }
      return "stop size code " + std::to_string(byte);
  }
}

std::string seconds_text(int64_t ms) {
  const std::string whole = std::to_string(ms / 1000);
  if (ms % 1000 == 0) return whole + " s";
  // Adding 1000 keeps the leading zeros of the fraction: 50 ms gives "1050", then "050", then
  // "05", so the text is "0.05 s". The remainder is not zero here, so stripping zeros stops at a
  // digit.
  std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
  while (fraction.back() == '0') fraction.pop_back();
  return whole + "." + fraction + " s";
}

}  // namespace

std::string control_name(uint8_t value) {
  const ControlEntry* entry = control_entry(value);
  return entry ? entry->name : "control value " + std::to_string(value);
}

ClientHandshake::ClientHandshake(const LineSettings& settings, HandshakeOptions options)
    : settings_(settings), options_(options) {}

std::string ClientHandshake::start(int64_t now_ms) {
  started_ms_ = now_ms;
  std::string out;
  for (uint8_t option : {telnet::kBinary, telnet::kSuppressGoAhead}) {
    // Recorded as asked for, so that the server's DO or WILL counts as the answer to this offer
    // and is not answered again.
    mine_[option] = Side::kWantYes;
    theirs_[option] = Side::kWantYes;
    out += telnet::negotiation(telnet::kWill, option) + telnet::negotiation(telnet::kDo, option);
  }
  // Only the client's side is offered; the server's side of this option stays kNo.
  mine_[telnet::kComPort] = Side::kWantYes;
  out += telnet::negotiation(telnet::kWill, telnet::kComPort);
  return out;
}

std::string ClientHandshake::handle(const Event& event, int64_t now_ms) {
  std::string out;
  switch (event.kind) {
    case Event::Kind::kNegotiation:
      out = on_negotiation(event.verb, event.option, now_ms);
      break;
    case Event::Kind::kSubnegotiation:
      if (event.option == telnet::kComPort) out = on_com_port(event.value, now_ms);
      break;
    case Event::Kind::kCommand:
      break;  // GA, NOP and the like carry nothing for the meter
  }
  // Runs after every event, so the answer that completes the set configures the port in this same
  // call, without waiting for tick().
  settle(now_ms);
  return out;
}

// The server's WILL/WONT/DO/DONT, answered so that no request goes round in a loop:
// an option already in the asked state gets no answer.
std::string ClientHandshake::on_negotiation(uint8_t verb, uint8_t option, int64_t now_ms) {
  // DO and DONT speak of what the client performs, WILL and WONT of what the server performs.
  // After start(), DO BINARY finds mine_ at kWantYes, moves it to kYes and sends nothing; the same
  // verb on an option still at kNo would be answered WILL.
  const bool about_mine = verb == telnet::kDo || verb == telnet::kDont;
  const bool enable = verb == telnet::kDo || verb == telnet::kWill;
  Side& side = about_mine ? mine_[option] : theirs_[option];
  const bool acceptable = about_mine ? client_takes(option) : server_may(option);
  const uint8_t yes = about_mine ? telnet::kWill : telnet::kDo;
  const uint8_t no = about_mine ? telnet::kWont : telnet::kDont;
  std::string out;
  if (enable) {
    // A refusal leaves the side at kNo, so each further request for the option is refused again.
    if (!acceptable) return side == Side::kNo ? telnet::negotiation(no, option) : std::string();
    if (side == Side::kNo) out = telnet::negotiation(yes, option);
    side = Side::kYes;
  } else {
    // Only an option that was on is confirmed as off. At kWantYes this is the server's refusal of
    // the client's own offer, which needs no answer.
    if (side == Side::kYes) out = telnet::negotiation(no, option);
    side = Side::kNo;
  }
  if (about_mine && option == telnet::kComPort && state_ == HandshakeState::kNegotiating) {
    // settings_sent_ keeps a repeated DO from sending the settings and queueing the requests a
    // second time.
    if (side == Side::kYes && !settings_sent_) out += send_settings(now_ms);
    if (side == Side::kNo) fail("the server refuses the COM port option (RFC 2217)");
  }
  return out;
}

// Builds the request lists first and the bytes from them, so that what is sent and what is awaited
// are the same. Port settings go out before the control values, and those with flow control ahead
// of DTR and RTS.
std::string ClientHandshake::send_settings(int64_t) {
  settings_sent_ = true;
  auto byte = [](uint8_t value) { return std::string(1, as_char(value)); };
  // Code 1, no parity, stays if the table has no entry for the setting; the stop size below falls
  // back to one stop bit in the same way.
  uint8_t parity = 1;
  for (const ParityCode& entry : kParityCodes) {
    if (entry.parity == settings_.parity) parity = entry.code;
  }
  uint8_t stop = 1;
  for (const StopCode& entry : kStopCodes) {
    if (entry.stop_bits == settings_.stop_bits) stop = entry.code;
  }
  port_requests_ = {{kSetBaudRate, baud_value(settings_.baud)},
                    {kSetDataSize, byte(settings_.data_bits)},
                    {kSetParity, byte(parity)},
                    {kSetStopSize, byte(stop)}};
  for (const FlowValues& entry : kFlowValues) {
    if (entry.flow != settings_.flow) continue;
    for (uint8_t value : entry.values) control_requests_.push_back({kSetControl, byte(value)});
  }
  // A line that the flow control drives is left to it.
  if (settings_.dtr != LineLevel::kUnchanged && settings_.flow != FlowControl::kDtrDsr) {
    control_requests_.push_back({kSetControl, byte(settings_.dtr == LineLevel::kOn ? 8 : 9)});
  }
  if (settings_.rts != LineLevel::kUnchanged && settings_.flow != FlowControl::kRtsCts) {
    control_requests_.push_back({kSetControl, byte(settings_.rts == LineLevel::kOn ? 11 : 12)});
  }
  std::string out;
  for (const Request& request : port_requests_) {
    out += telnet::subnegotiation(telnet::kComPort, byte(request.code) + request.value);
  }
  for (const Request& request : control_requests_) {
    out += telnet::subnegotiation(telnet::kComPort, byte(request.code) + request.value);
  }
  if (options_.ignore_set_control) {
    // Marked only after the bytes are built: the requests still go out, but settle() does not wait
    // for them and check_control_answer() finds nothing open to compare.
    for (Request& request : control_requests_) request.answered = true;
  }
  // No line state reports, and modem state reports only when asked for: an idle port
  // then sends nothing at all.
  out += telnet::subnegotiation(telnet::kComPort, byte(kSetLineStateMask) + byte(0));
  // 255 lets every modem state bit be reported, 0 none. The two masks are not kept as requests, so
  // their answers are neither awaited nor checked.
  out += telnet::subnegotiation(telnet::kComPort,
                                byte(kSetModemStateMask) + byte(options_.poll_modem ? 255 : 0));
  return out;
}

std::string ClientHandshake::on_com_port(const std::string& value, int64_t) {
  if (value.empty()) return {};
  const auto code = static_cast<uint8_t>(value[0]);
  const std::string argument = value.substr(1);
  // Answers 101 to 104 belong to the port settings. Each goes to the request of its code that is
  // still open, so a repeated answer changes nothing.
  if (code >= kServerAnswer + kSetBaudRate && code <= kServerAnswer + kSetStopSize) {
    for (Request& request : port_requests_) {
      if (!request.answered && request.code + kServerAnswer == code) {
        check_port_answer(request, argument);
        break;
      }
    }
  } else if (code == kServerAnswer + kSetControl) {
    // An answer that is not exactly one byte is dropped; its request stays open until the grace
    // time ends.
    if (argument.size() == 1) check_control_answer(static_cast<uint8_t>(argument[0]));
  } else if (code == kServerAnswer + kNotifyLineState) {
    if (!argument.empty()) line_state_ = static_cast<uint8_t>(argument[0]);
  } else if (code == kServerAnswer + kNotifyModemState) {
    if (!argument.empty()) modem_state_ = static_cast<uint8_t>(argument[0]);
  } else if (code == kServerAnswer + kFlowControlSuspend) {
    // Only recorded here; the sender has to ask sending_suspended() before it writes.
    suspended_ = true;
  } else if (code == kServerAnswer + kFlowControlResume) {
    suspended_ = false;
  }
  return {};
}

void ClientHandshake::check_port_answer(Request& request, const std::string& answer) {
  // Marked even when the value is wrong, because an answer did come; the verdict is given by
  // fail().
  request.answered = true;
  if (state_ == HandshakeState::kFailed || answer == request.value) return;
  // A value of another length cannot be read as this setting, so the message gives the byte counts
  // instead.
  if (answer.size() != request.value.size()) {
    fail("the server answered " + port_request_name(request.code) + " with " +
         std::to_string(answer.size()) + " bytes where " + std::to_string(request.value.size()) +
         " belong");
    return;
  }
  // With 115200 asked and 9600 answered: "the far port refused 115200 baud: the server set 9600
  // baud".
  fail("the far port refused " + setting_text(request.code, request.value) + ": the server set " +
       setting_text(request.code, answer));
}

void ClientHandshake::check_control_answer(uint8_t answer) {
  auto unanswered = [](const Request& r) { return !r.answered; };
  // The oldest open request of the same group comes first. With "no flow control" (1) and "DTR on"
  // (8) open, an answer of 9 goes to the DTR request and gives a warning, while the flow request
  // stays open.
  auto it = std::find_if(control_requests_.begin(), control_requests_.end(), [&](const Request& r) {
    return !r.answered && control_group(static_cast<uint8_t>(r.value[0])) == control_group(answer);
  });
  // Some servers answer every SET-CONTROL with 1 whatever was asked: then the answer
  // belongs to the oldest question still open.
  if (it == control_requests_.end()) {
    it = std::find_if(control_requests_.begin(), control_requests_.end(), unanswered);
  }
  if (it == control_requests_.end()) return;  // unasked, or answered already
  it->answered = true;
  const auto asked = static_cast<uint8_t>(it->value[0]);
  // A different answer is a warning and not a failure: the port settings decide whether the meter
  // can be reached.
  if (asked != answer) {
    warnings_.push_back("the server answered \"" + control_name(asked) + "\" with \"" +
                        control_name(answer) + "\"");
  }
}

void ClientHandshake::settle(int64_t now_ms) {
  // The request lists are empty until the settings are sent, and all_of is true for an empty list,
  // so without this test the port would count as configured at once.
  if (state_ != HandshakeState::kNegotiating || !settings_sent_) return;
  const bool ports_done = std::all_of(port_requests_.begin(), port_requests_.end(),
                                      [](const Request& r) { return r.answered; });
  if (!ports_done) return;
  // Set once, when the last port setting is answered. It starts the grace time and ends the main
  // time limit in tick().
  if (!port_answered_ms_) port_answered_ms_ = now_ms;
  const bool controls_done = std::all_of(control_requests_.begin(), control_requests_.end(),
                                         [](const Request& r) { return r.answered; });
  if (controls_done) {
    state_ = HandshakeState::kConfigured;
  } else if (now_ms >= *port_answered_ms_ + options_.control_grace_ms) {
    for (const Request& request : control_requests_) {
      if (request.answered) continue;
      warnings_.push_back("the server did not answer \"" +
                          control_name(static_cast<uint8_t>(request.value[0])) + "\"");
    }
    state_ = HandshakeState::kConfigured;
  }
}

void ClientHandshake::tick(int64_t now_ms) {
  settle(now_ms);
  // Once the port settings are answered, only the grace time in settle() counts, even if the main
  // limit passes meanwhile.
  if (state_ != HandshakeState::kNegotiating || port_answered_ms_) return;
  if (now_ms < started_ms_ + options_.timeout_ms) return;
  const std::string within = " within " + seconds_text(options_.timeout_ms);
  if (!settings_sent_) {
    fail("the server did not take up the COM port option (RFC 2217)" + within +
         "; a raw TCP port is reached with socket://");
    return;
  }
  // Only the first setting without an answer is named, in the order sent.
  for (const Request& request : port_requests_) {
    if (!request.answered) {
      fail("no answer to " + port_request_name(request.code) + within);
      return;
    }
  }
}

// Gives the same moments that tick() and settle() compare with >=, so a caller that wakes exactly
// then gets a decision and does not spin.
std::optional<int64_t> ClientHandshake::deadline() const {
  if (state_ != HandshakeState::kNegotiating) return std::nullopt;
  if (port_answered_ms_) return *port_answered_ms_ + options_.control_grace_ms;
  return started_ms_ + options_.timeout_ms;
}

std::vector<std::string> ClientHandshake::take_warnings() { return std::exchange(warnings_, {}); }

// The first reason stays: answers that arrive after a failure cannot replace it.
void ClientHandshake::fail(std::string reason) {
  if (state_ == HandshakeState::kFailed) return;
  state_ = HandshakeState::kFailed;
  failure_ = std::move(reason);
}

std::string ClientSession::receive(std::string_view bytes, int64_t now_ms, std::string& data) {
  events_.clear();
  decoder_.feed(bytes, data, events_);
  std::string out;
  // The order of the events matters: a DO for the COM port option has to be handled before the
  // answers that follow it in the same bytes.
  for (const telnet::Event& event : events_) out += handshake_.handle(event, now_ms);
  return out;
}

}  // namespace dialwise::rfc2217
