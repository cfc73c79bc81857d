// The Telnet/RFC 2217 receive path over anything a server might send: the first byte
// sets the size of the reads the stream is cut into, the rest is the stream. No crash;
// the cut changes nothing; the data never holds more than came; what the client sends
// back is Telnet commands only; and after the time limits the handshake has a verdict.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "meter/rfc2217.h"
#include "meter/telnet_codec.h"

using namespace dialwise;

namespace {

struct Decoded {
  std::string data;
  std::vector<telnet::Event> events;
};

Decoded decode(const std::string& stream, size_t piece) {
  telnet::Decoder decoder;
  Decoded out;
  for (size_t at = 0; at < stream.size(); at += piece) {
    decoder.feed(std::string_view(stream).substr(at, piece), out.data, out.events);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] % 64 + 1;
  const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

  const Decoded whole = decode(stream, stream.size() + 1);
  const Decoded cut = decode(stream, piece);
  FUZZ_CHECK(cut.data == whole.data);
  FUZZ_CHECK(cut.events == whole.events);
  FUZZ_CHECK(whole.data.size() <= stream.size());
  for (const telnet::Event& event : whole.events) {
    FUZZ_CHECK(event.value.size() <= telnet::kMaxSubnegotiation);
  }

  // The same stream as a server's, read by the client while time passes.
  rfc2217::ClientSession session(LineSettings{});
  std::string sent = session.start(0);
  std::string meter_data;
  int64_t now = 0;
  for (size_t at = 0; at < stream.size(); at += piece, now += 7) {
    sent += session.receive(std::string_view(stream).substr(at, piece), now, meter_data);
    session.handshake().tick(now);
  }
  FUZZ_CHECK(meter_data == whole.data);
  const Decoded answers = decode(sent, sent.size() + 1);
  FUZZ_CHECK(answers.data.empty());

  for (int step = 0; step < 3; ++step) {
    now += 10000;
    session.handshake().tick(now);
  }
  const rfc2217::ClientHandshake& handshake = session.handshake();
  FUZZ_CHECK(handshake.state() != rfc2217::HandshakeState::kNegotiating);
  FUZZ_CHECK(!handshake.deadline().has_value());
  FUZZ_CHECK(handshake.failure().empty() == handshake.configured());
  FUZZ_CHECK(handshake.failure().find('\n') == std::string::npos);

  // What the client sends decodes to what it meant.
  const std::string escaped =
      telnet::negotiation(telnet::kWill, telnet::kBinary) + telnet::escape_data(stream);
  FUZZ_CHECK(decode(escaped, piece).data == stream);
  return 0;
}
