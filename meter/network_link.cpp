// The network link's steps: the lookup (on the platform's own thread), the connection
// to each address in turn until one takes it, the RFC 2217 handshake on a telnet port,
// then the meter's bytes both ways, escaped and unescaped where Telnet asks for it.
// A lost connection reads as a hang-up, as a pulled serial adapter does.
#include "meter/network_link.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "base/errors.h"
#include "identity/identity.h"
#include "platform/serial_port.h"
#include "platform/services.h"

namespace dialwise {
namespace {

// Whole seconds only, the rest cut off: 1500 ms reads "1 s".
std::string seconds_text(int64_t ms) { return std::to_string(ms / 1000) + " s"; }

}  // namespace

// The counterpart of platform_line_settings. The platform's DTR and RTS are plain booleans, so the
// result holds kOn or kOff and never kUnchanged; that value can come only from settings laid over
// these.
LineSettings com_port_settings(const platform::LineSettings& line) {
  LineSettings settings;
  settings.baud = static_cast<uint32_t>(line.baud);
  settings.data_bits = static_cast<uint8_t>(line.data_bits);
  switch (line.parity) {
    case platform::Parity::none:
      settings.parity = Parity::kNone;
      break;
    case platform::Parity::odd:
      settings.parity = Parity::kOdd;
      break;
    case platform::Parity::even:
      settings.parity = Parity::kEven;
      break;
  }
  settings.stop_bits = line.stop_bits == 2 ? StopBits::kTwo : StopBits::kOne;
  switch (line.flow) {
    case platform::FlowControl::none:
      settings.flow = FlowControl::kNone;
      break;
    case platform::FlowControl::xon_xoff:
      settings.flow = FlowControl::kXonXoff;
      break;
    case platform::FlowControl::rts_cts:
      settings.flow = FlowControl::kRtsCts;
      break;
    case platform::FlowControl::dtr_dsr:
      settings.flow = FlowControl::kDtrDsr;
      break;
  }
  settings.dtr = line.dtr ? LineLevel::kOn : LineLevel::kOff;
  settings.rts = line.rts ? LineLevel::kOn : LineLevel::kOff;
  return settings;
}

// Only starts the work: 0 means the address was understood and a lookup begun, not that a server
// answered. The caller then steps advance() until it reports ready or failed. Clearing gone_
// matters, since a flag left from the last connection would make the new one read as hung up as
// soon as it is ready.
int NetworkLink::open(const std::string& name, const platform::LineSettings& line) {
  close();
  failure_.clear();
  gone_ = false;
  name_ = name;
  address_ = parse_port_address(name);
  if (address_.error.empty() && !is_network_port(address_.kind)) {
    address_.error = "not a network port";
  }
  if (!address_.error.empty()) {
    fail(address_.error);
    return kBadFileNameOrNumber;
  }
  // Kept for the RFC 2217 session, which advance() creates only once a connection stands.
  settings_ = address_.line.applied_to(com_port_settings(line));
  stage_ = Stage::kLooking;
  stage_started_ms_ = platform::clock().monotonic_ms();
  lookup_ = platform::network().begin_lookup(address_.host, address_.port);
  return 0;
}

// The reason is taken by value because it may come from the session's handshake, which
// drop_connection() destroys before the text is stored.
void NetworkLink::fail(std::string reason) {
  drop_connection();
  stage_ = Stage::kFailed;
  failure_ = std::move(reason);
}

// Zero stands for no lookup and no connection, so a second call releases nothing twice. Bytes not
// yet read by the caller or not yet sent are discarded with the connection.
void NetworkLink::drop_connection() {
  if (lookup_ != 0) platform::network().end_lookup(lookup_);
  lookup_ = 0;
  if (connection_ != 0) platform::network().close(connection_);
  connection_ = 0;
  session_.reset();
  early_data_.clear();
  outgoing_.clear();
}

void NetworkLink::connect_next(int64_t now_ms) {
  platform::Network& network = platform::network();
  while (next_address_ < addresses_.size()) {
    // The index moves on before the attempt, so the address being tried is next_address_ - 1,
    // which advance() relies on when it names a failed one.
    const platform::NetAddress& address = addresses_[next_address_++];
    std::string error;
    connection_ = network.connect(address, error);
    if (connection_ != 0) {
      stage_ = Stage::kConnecting;
      // The clock starts anew for each address, so kConnectLimitMs bounds one attempt and not the
      // whole list.
      stage_started_ms_ = now_ms;
      return;
    }
    last_connect_error_ = error + " (" + address.text + ")";
  }
  // Only the last address's reason is kept: when three addresses are refused in turn, the message
  // names the third.
  fail(last_connect_error_.empty() ? "no address to connect to" : last_connect_error_);
}

// Without a session the bytes are the meter's as they stand. With one, the meter's bytes are
// appended to data and the session's replies to the server are queued in outgoing_, which the
// caller must flush.
void NetworkLink::take_in(const std::string& bytes, int64_t now_ms, std::string& data) {
  if (!session_) {
    data += bytes;
    return;
  }
  outgoing_ += session_->receive(bytes, now_ms, data);
  tell_warnings();
}

// A server that does not carry out a request that the meter can do without (DTR on a
// pseudo-terminal) is told on standard error, once per connection.
void NetworkLink::tell_warnings() {
  for (const std::string& warning : session_->handshake().take_warnings()) {
    std::fprintf(stderr, "%s: %s: %s\n", APPNAME().c_str(), name_.c_str(), warning.c_str());
  }
}

void NetworkLink::negotiate(int64_t now_ms) {
  const platform::Network::Received received =
      platform::network().receive(connection_, platform::kPortReadBytes);
  // Meter bytes that arrive while the handshake still runs are held in early_data_ and handed over
  // by the first read_available().
  take_in(received.bytes, now_ms, early_data_);
  rfc2217::ClientHandshake& handshake = session_->handshake();
  handshake.tick(now_ms);
  tell_warnings();
  flush();
  // The handshake's own reason is tested first, so it wins over the plainer message about a closed
  // connection. A close seen in the same step as a finished handshake still counts as a failure.
  if (handshake.state() == rfc2217::HandshakeState::kFailed) {
    fail(handshake.failure());
  } else if (received.ended || gone_) {
    fail("the server closed the connection during the RFC 2217 handshake");
  } else if (handshake.configured()) {
    stage_ = Stage::kReady;
  }
}

// The stages are tested in the order they follow each other, so one call can go from a finished
// lookup through the connection into the handshake without another turn of the main loop.
Link::Readiness NetworkLink::advance(int64_t now_ms) {
  platform::Network& network = platform::network();
  if (stage_ == Stage::kLooking) {
    platform::LookupResult result = network.lookup_result(lookup_);
    if (!result.done) {
      if (now_ms - stage_started_ms_ >= kLookupLimitMs) {
        fail("the name " + address_.host + " was not found within " + seconds_text(kLookupLimitMs));
      }
    } else {
      network.end_lookup(lookup_);
      // Zeroed so that a later drop_connection() does not end the same lookup again; the addresses
      // live on in the local result.
      lookup_ = 0;
      if (result.addresses.empty()) {
        fail(address_.host + ": " + result.error);
      } else {
        addresses_ = std::move(result.addresses);
        next_address_ = 0;
        last_connect_error_.clear();
        connect_next(now_ms);
      }
    }
  }
  // A refused address is followed at once by the next.
  for (bool again = true; again && stage_ == Stage::kConnecting;) {
    again = false;
    std::string error;
    const platform::ConnectState state = network.connect_state(connection_, error);
    // Late applies only to an attempt still pending: a connection found established after the
    // limit is accepted.
    const bool late = state == platform::ConnectState::kConnecting &&
                      now_ms - stage_started_ms_ >= kConnectLimitMs;
    if (state == platform::ConnectState::kFailed || late) {
      const platform::NetAddress& address = addresses_[next_address_ - 1];
      last_connect_error_ = (late ? "no answer within " + seconds_text(kConnectLimitMs) : error) +
                            " (" + address.text + ")";
      network.close(connection_);
      connection_ = 0;
      connect_next(now_ms);
      // After a time limit the next address has only just been started, so it is looked at on the
      // next call. If no address was left, fail() has changed the stage and the loop ends either
      // way.
      again = !late;
    } else if (state == platform::ConnectState::kConnected) {
      if (address_.kind == PortKind::kRfc2217) {
        rfc2217::HandshakeOptions options;
        // Given in seconds and used in milliseconds, so 3 becomes 3000; without it the option
        // keeps its default.
        if (address_.timeout_s)
          options.timeout_ms = static_cast<int64_t>(*address_.timeout_s * 1000);
        options.ignore_set_control = address_.ignore_set_control;
        options.poll_modem = address_.poll_modem;
        // From here on the presence of session_ decides whether bytes are escaped and unescaped; a
        // plain socket never gets one.
        session_.emplace(settings_, options);
        outgoing_ += session_->start(now_ms);
        flush();
        stage_ = Stage::kNegotiating;
      } else {
        stage_ = Stage::kReady;
      }
    }
  }
  if (stage_ == Stage::kNegotiating) negotiate(now_ms);
  switch (stage_) {
    case Stage::kReady:
      return Readiness::kReady;
    case Stage::kFailed:
    case Stage::kClosed:
      return Readiness::kFailed;
    default:
      return Readiness::kOpening;
  }
}

int NetworkLink::read_available(std::string& into) {
  if (stage_ != Stage::kReady) return 0;
  // Handed over before anything new is read, which keeps the meter's bytes in order.
  into += early_data_;
  early_data_.clear();
  flush();
  const platform::Network::Received received =
      platform::network().receive(connection_, platform::kPortReadBytes);
  if (!received.bytes.empty()) take_in(received.bytes, platform::clock().monotonic_ms(), into);
  // Set after the bytes of the same read are taken, so the last ones before a close are not lost.
  // The loss is told by hung_up(), and the result stays 0.
  if (received.ended) gone_ = true;
  // Sends the replies that the session queued while taking in the bytes just read.
  flush();
  return 0;
}

void NetworkLink::write(std::string_view bytes, const std::function<void(int error)>& on_error) {
  if (stage_ != Stage::kReady || gone_) {
    on_error(kDeviceUnavailable);
    return;
  }
  // Escaped once on entering the queue, so flush() may stop at any byte and continue from there.
  // Unlike the serial link, a failure is reported once for the whole block, and no error means
  // queued, not yet sent.
  outgoing_ += session_ ? rfc2217::ClientSession::encode(bytes) : std::string(bytes);
  flush();
  if (gone_) on_error(kDeviceUnavailable);
}

// Hands the system what it takes now; the rest goes when the connection has room
// (the main loop wakes for it). A server that asked the client to hold back its
// bytes (FLOWCONTROL-SUSPEND) gets them once it resumes.
void NetworkLink::flush() {
  if (connection_ == 0 || outgoing_.empty()) return;
  // Held back only once ready, as the handshake's own bytes have to go out for it to finish.
  if (stage_ == Stage::kReady && session_ && session_->handshake().sending_suspended()) return;
  const long taken = platform::network().send_some(connection_, outgoing_);
  if (taken < 0) {
    gone_ = true;
    outgoing_.clear();
  } else {
    // What was not taken stays at the front: with 10 bytes queued and 4 taken, the remaining 6 go
    // first next time.
    outgoing_.erase(0, static_cast<size_t>(taken));
  }
}

// A loss before the link is ready is not a hang-up; advance() reports it as a failure with its
// reason.
bool NetworkLink::hung_up() { return stage_ == Stage::kReady && gone_; }

void NetworkLink::close() {
  drop_connection();
  addresses_.clear();
  // A failed stage outlasts the close, and failure_ is left alone, so the reason can still be read
  // afterwards.
  if (stage_ != Stage::kFailed) stage_ = Stage::kClosed;
}

void NetworkLink::add_waits(platform::WaitSet& set, int64_t now_ms) {
  platform::Network& network = platform::network();
  switch (stage_) {
    case Stage::kLooking:
      // A lookup gives the loop nothing to wait on, so it is looked at every kLookupLookMs, and no
      // later than the moment its limit runs out.
      set.due_at(std::min(now_ms + kLookupLookMs, stage_started_ms_ + kLookupLimitMs));
      break;
    case Stage::kConnecting:
      // Waits for room to write, which is how a socket shows that its connection attempt has
      // ended.
      network.add_waits(connection_, false, true, set);
      set.due_at(stage_started_ms_ + kConnectLimitMs);
      break;
    case Stage::kNegotiating:
      // Room to write is waited for only while something is queued; an idle connection nearly
      // always has room and would keep waking the loop.
      network.add_waits(connection_, true, !outgoing_.empty(), set);
      if (const std::optional<int64_t> due = session_->handshake().deadline()) set.due_at(*due);
      break;
    case Stage::kReady:
      if (gone_) {
        set.due_at(now_ms);  // the loop comes round at once to see the hang-up
      } else {
        network.add_waits(connection_, true, !outgoing_.empty(), set);
      }
      break;
    case Stage::kClosed:
    case Stage::kFailed:
      break;
  }
}

// Turns settings back into the platform's form: 9600 8N1 with both lines on passes through
// com_port_settings and this function unchanged.
platform::LineSettings platform_line_settings(const LineSettings& settings) {
  platform::LineSettings line;
  line.baud = static_cast<int>(settings.baud);
  line.data_bits = settings.data_bits;
  line.parity = settings.parity == Parity::kOdd    ? platform::Parity::odd
                : settings.parity == Parity::kEven ? platform::Parity::even
                                                   : platform::Parity::none;
  line.stop_bits = settings.stop_bits == StopBits::kTwo ? 2 : 1;
  switch (settings.flow) {
    case FlowControl::kNone:
      line.flow = platform::FlowControl::none;
      break;
    case FlowControl::kRtsCts:
      line.flow = platform::FlowControl::rts_cts;
      break;
    case FlowControl::kDtrDsr:
      line.flow = platform::FlowControl::dtr_dsr;
      break;
    case FlowControl::kXonXoff:
      line.flow = platform::FlowControl::xon_xoff;
      break;
  }
  // The platform's form has no third state, so kUnchanged comes out as on, here and for RTS.
  line.dtr = settings.dtr != LineLevel::kOff;
  line.rts = settings.rts != LineLevel::kOff;
  return line;
}

}  // namespace dialwise
