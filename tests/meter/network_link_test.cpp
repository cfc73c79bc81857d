// The network link on a scripted network: the lookup, each address tried in turn, the
// time limits of a lookup and a connection, the RFC 2217 handshake that sets the far
// port, Telnet kept out of the meter's bytes both ways, and a server that goes away.
#include "meter/network_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "meter/telnet_codec.h"
#include "tests/support/fake_services.h"

namespace dialwise {
namespace {

using platform::ConnectState;
using Readiness = Link::Readiness;
using testing::FakeNetwork;

const platform::LineSettings kFluke;  // 9600 8N1, DTR and RTS on

std::string iac(uint8_t verb, uint8_t option) { return telnet::negotiation(verb, option); }
std::string sb(std::string_view value) { return telnet::subnegotiation(telnet::kComPort, value); }

// What a server like ser2net says on connect, and its answers to 9600 8N1 and the
// two control lines.
const std::string kServerHello =
    iac(telnet::kWill, telnet::kSuppressGoAhead) + iac(telnet::kDo, telnet::kSuppressGoAhead) +
    iac(telnet::kDo, telnet::kBinary) + iac(telnet::kWill, telnet::kBinary) + iac(telnet::kDo, 44);
const std::string kServerAnswers = sb(std::string("\x65\x00\x00\x25\x80", 5)) +
                                   sb(std::string("\x66\x08", 2)) + sb(std::string("\x67\x01", 2)) +
                                   sb(std::string("\x68\x01", 2)) + sb("\x69\x01") +
                                   sb("\x69\x08") + sb("\x69\x0b");

class NetworkLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake.network.hosts["bench-pi"] = FakeNetwork::Host({"::1", "127.0.0.1"});
    fake.network.servers["127.0.0.1"] = {};
  }
  int64_t now() const { return fake.clock.ms; }
  void pass(int64_t ms) { fake.clock.ms += ms; }
  // Steps the link until it is no longer opening, at most `limit_ms` of fake time.
  Readiness settle(int64_t limit_ms = 20000) {
    Readiness readiness = link.advance(now());
    for (int64_t spent = 0; readiness == Readiness::kOpening && spent < limit_ms; spent += 10) {
      pass(10);
      readiness = link.advance(now());
    }
    return readiness;
  }

  testing::FakeServices fake;
  NetworkLink link;
};

TEST_F(NetworkLinkTest, RawSocketTriesEachAddressAndCarriesBytesAsTheyAre) {
  ASSERT_EQ(link.open("socket://bench-pi:3000", kFluke), 0);
  EXPECT_EQ(fake.network.looked_up, std::vector<std::string>{"bench-pi 3000"});
  ASSERT_EQ(settle(), Readiness::kReady) << link.failure();
  // ::1 refused, 127.0.0.1 took it.
  ASSERT_EQ(fake.network.connections.size(), 2u);
  EXPECT_TRUE(fake.network.connections[0].closed);
  auto& server = fake.network.last();
  EXPECT_EQ(server.address, "127.0.0.1");

  std::vector<int> errors;
  link.write("*IDN?\r\n\xff", [&](int error) { errors.push_back(error); });
  EXPECT_EQ(server.sent, "*IDN?\r\n\xff");
  server.from_server = std::string("+1.2345E+0 VDC\r\n\xff\x00", 18);
  std::string got;
  EXPECT_EQ(link.read_available(got), 0);
  EXPECT_EQ(got, std::string("+1.2345E+0 VDC\r\n\xff\x00", 18));
  EXPECT_FALSE(link.hung_up());
  EXPECT_TRUE(errors.empty());

  server.server_closed = true;
  got.clear();
  link.read_available(got);
  EXPECT_TRUE(link.hung_up());
  link.write("*IDN?\r\n", [&](int error) { errors.push_back(error); });
  EXPECT_EQ(errors, std::vector<int>{kDeviceUnavailable});
}

TEST_F(NetworkLinkTest, FailuresSayWhy) {
  struct Case {
    const char* name;
    const char* url;
    int open_error;
    int64_t fails_after_ms;  // at the earliest
    const char* failure;
  };
  fake.network.hosts["refusing"] = FakeNetwork::Host({"10.0.0.7"});
  fake.network.servers["10.0.0.7"] = {ConnectState::kFailed, "connection refused"};
  fake.network.hosts["silent"] = FakeNetwork::Host({"10.0.0.8"});
  fake.network.servers["10.0.0.8"] = {ConnectState::kConnecting, ""};
  fake.network.hosts["slow-dns"] = FakeNetwork::Host::hanging();
  const Case cases[] = {
      {"no such host", "socket://nowhere:3000", 0, 0, "nowhere: no such host"},
      {"refused", "socket://refusing:3000", 0, 0, "connection refused (10.0.0.7)"},
      {"silent host", "rfc2217://silent:3001", 0, kConnectLimitMs,
       "no answer within 5 s (10.0.0.8)"},
      {"hanging lookup", "socket://slow-dns:3000", 0, kLookupLimitMs,
       "the name slow-dns was not found within 10 s"},
      {"bad URL", "socket://bench-pi", kBadFileNameOrNumber, 0, nullptr},
      {"unknown kind", "telnet://bench-pi:23", kBadFileNameOrNumber, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t start = now();
    EXPECT_EQ(link.open(c.url, kFluke), c.open_error);
    EXPECT_EQ(settle(), Readiness::kFailed);
    EXPECT_GE(now() - start, c.fails_after_ms);
    EXPECT_LE(now() - start, c.fails_after_ms + 20);
    if (c.failure != nullptr) {
      EXPECT_EQ(link.failure(), c.failure);
    } else {
      EXPECT_FALSE(link.failure().empty());
    }
    link.close();
    EXPECT_FALSE(link.failure().empty()) << "the reason outlives the close";
  }
}

TEST_F(NetworkLinkTest, WhileOpeningTheLoopIsWokenOnlyForWhatIsDue) {
  fake.network.hosts["slow-dns"] = FakeNetwork::Host::hanging();
  ASSERT_EQ(link.open("socket://slow-dns:3000", kFluke), 0);
  EXPECT_EQ(link.advance(now()), Readiness::kOpening);
  platform::WaitSet looking;
  link.add_waits(looking, now());
  EXPECT_TRUE(looking.waitables.empty());
  EXPECT_EQ(looking.due_ms, now() + kLookupLookMs);

  fake.network.hosts["slow-dns"] = FakeNetwork::Host({"127.0.0.1"});
  fake.network.servers["127.0.0.1"] = {ConnectState::kConnecting, ""};
  pass(kLookupLookMs);
  EXPECT_EQ(link.advance(now()), Readiness::kOpening);
  platform::WaitSet connecting;
  link.add_waits(connecting, now());
  ASSERT_EQ(connecting.waitables.size(), 1u);
  EXPECT_FALSE(connecting.waitables[0].readable);
  EXPECT_TRUE(connecting.waitables[0].writable);
  EXPECT_EQ(connecting.due_ms, now() + kConnectLimitMs);
}

TEST_F(NetworkLinkTest, Rfc2217SetsTheFarPortThenKeepsTelnetOutOfTheData) {
  ASSERT_EQ(link.open("rfc2217://bench-pi:3001", kFluke), 0);
  EXPECT_EQ(link.advance(now()), Readiness::kOpening);
  auto& server = fake.network.last();
  // The client's offers go out as soon as the connection is made.
  EXPECT_NE(server.sent.find(iac(telnet::kWill, 44)), std::string::npos);
  server.from_server = kServerHello;
  EXPECT_EQ(link.advance(now()), Readiness::kOpening);
  // 9600 baud, 8 data bits, no parity, one stop bit, no flow control, DTR and RTS on.
  for (const std::string& request :
       {sb(std::string("\x01\x00\x00\x25\x80", 5)), sb("\x02\x08"), sb("\x03\x01"), sb("\x04\x01"),
        sb("\x05\x01"), sb("\x05\x08"), sb("\x05\x0b")}) {
    EXPECT_NE(server.sent.find(request), std::string::npos) << ::testing::PrintToString(request);
  }
  server.sent.clear();
  // The meter's first bytes may come with the answers.
  server.from_server = kServerAnswers + sb("\x6b\xb0") + "=>\r\n";
  ASSERT_EQ(link.advance(now()), Readiness::kReady) << link.failure();

  std::vector<int> errors;
  link.write("*IDN?\r\n\xff", [&](int error) { errors.push_back(error); });
  EXPECT_EQ(server.sent, "*IDN?\r\n\xff\xff") << "a data byte 255 goes doubled";
  // Data with IAC doubled, a NOP, a modem state report, a request for ECHO, and NUL:
  // only the meter's bytes come through, NUL included (binary).
  server.from_server = "+1.2" + iac(telnet::kNop, 0).substr(0, 2) + "345E+0" + sb("\x6b\x30") +
                       " VDC" + iac(telnet::kDo, telnet::kEcho) +
                       std::string("\x00\xff\xff\r\n", 5);
  server.sent.clear();
  std::string got = "";
  link.read_available(got);
  EXPECT_EQ(got, "=>\r\n+1.2345E+0 VDC" + std::string("\x00\xff\r\n", 4));
  EXPECT_EQ(server.sent, iac(telnet::kWont, telnet::kEcho)) << "ECHO is refused";
  EXPECT_TRUE(errors.empty());
}

TEST_F(NetworkLinkTest, Rfc2217PortThatRefusesTheSettingsFails) {
  ASSERT_EQ(link.open("rfc2217://bench-pi:3001", kFluke), 0);
  link.advance(now());
  auto& server = fake.network.last();
  server.from_server = kServerHello + sb(std::string("\x65\x00\x01\xc2\x00", 5));
  EXPECT_EQ(link.advance(now()), Readiness::kFailed);
  EXPECT_EQ(link.failure(), "the far port refused 9600 baud: the server set 115200 baud");
  EXPECT_TRUE(server.closed);

  // A plain TCP server behind an rfc2217:// URL never takes up the option.
  ASSERT_EQ(link.open("rfc2217://bench-pi:3001?timeout=1", kFluke), 0);
  EXPECT_EQ(settle(), Readiness::kFailed);
  EXPECT_EQ(link.failure(),
            "the server did not take up the COM port option (RFC 2217) within 1 s; a raw TCP "
            "port is reached with socket://");
}

TEST(ComPortSettings, FollowTheMeterKind) {
  platform::LineSettings line;
  line.baud = 19200;
  line.data_bits = 7;
  line.parity = platform::Parity::even;
  line.stop_bits = 2;
  line.flow = platform::FlowControl::rts_cts;
  line.dtr = false;
  const LineSettings settings = com_port_settings(line);
  EXPECT_EQ(line_settings_text(settings), "19200 7E2");
  EXPECT_EQ(settings.flow, FlowControl::kRtsCts);
  EXPECT_EQ(settings.dtr, LineLevel::kOff);
  EXPECT_EQ(settings.rts, LineLevel::kOn);
  EXPECT_EQ(com_port_settings(platform::LineSettings{}), LineSettings{});
}

}  // namespace
}  // namespace dialwise
