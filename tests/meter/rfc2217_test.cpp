// The RFC 2217 client against scripted servers: what it offers and answers, the line
// settings it asks for, how it judges the answers, and that nothing but the meter's
// bytes reaches the data.
#include "meter/rfc2217.h"

#include <gtest/gtest.h>

namespace dialwise::rfc2217 {
namespace {

using telnet::kComPort;
using telnet::kDo;
using telnet::kDont;
using telnet::kWill;
using telnet::kWont;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

std::string neg(uint8_t verb, uint8_t option) { return telnet::negotiation(verb, option); }
std::string com(std::initializer_list<int> value) {
  return telnet::subnegotiation(kComPort, bytes(value));
}

// What ser2net 4 says on connect.
const std::string kSer2netGreeting = neg(kWill, 3) + neg(kDo, 3) + neg(kWill, 1) + neg(kDont, 1) +
                                     neg(kDo, 0) + neg(kWill, 0) + neg(kDo, kComPort);

// The answers to 9600 8N1, as a server that sets them gives them.
const std::string kPortAnswers =
    com({101, 0, 0, 0x25, 0x80}) + com({102, 8}) + com({103, 1}) + com({104, 1});

constexpr int64_t kStart = 5000;

struct Session {
  explicit Session(LineSettings settings = {}, HandshakeOptions options = {})
      : client(settings, options) {
    opening = client.start(kStart);
  }
  std::string take(const std::string& from_server, int64_t now = kStart + 10) {
    return client.receive(from_server, now, data);
  }
  ClientSession client;
  std::string opening;
  std::string data;
};

TEST(Rfc2217Client, OffersAnswersAndAsksForTheLineSettings) {
  Session s;
  EXPECT_EQ(s.opening, neg(kWill, 0) + neg(kDo, 0) + neg(kWill, 3) + neg(kDo, 3) + neg(kWill, 44));
  // Of ser2net's greeting only ECHO needs an answer (refused); the rest crosses the
  // client's own offers. DO COM-PORT brings the settings: 9600 8N1, no flow control,
  // DTR and RTS on, and no line or modem state reports.
  const std::string answer = s.take(kSer2netGreeting);
  EXPECT_EQ(answer, neg(kDont, 1) + com({1, 0, 0, 0x25, 0x80}) + com({2, 8}) + com({3, 1}) +
                        com({4, 1}) + com({5, 1}) + com({5, 8}) + com({5, 11}) + com({10, 0}) +
                        com({11, 0}));
  EXPECT_EQ(s.client.handshake().state(), HandshakeState::kNegotiating);
  EXPECT_EQ(s.client.handshake().deadline(), kStart + 3000);
  EXPECT_EQ(s.take(kPortAnswers + com({105, 1}) + com({105, 8}) + com({105, 11})), "");
  EXPECT_TRUE(s.client.handshake().configured());
  EXPECT_EQ(s.client.handshake().take_warnings(), std::vector<std::string>{});
  EXPECT_EQ(s.client.handshake().deadline(), std::nullopt);
  EXPECT_EQ(s.data, "");
}

TEST(Rfc2217Client, SettingsOfOtherKinds) {
  struct SettingsCase {
    LineSettings settings;
    std::string requests;  // after the baud rate
  };
  auto with = [](uint32_t baud, uint8_t data, Parity parity, StopBits stop, FlowControl flow,
                 LineLevel dtr,
                 LineLevel rts) { return LineSettings{baud, data, parity, stop, flow, dtr, rts}; };
  const SettingsCase cases[] = {
      {with(19200, 7, Parity::kEven, StopBits::kTwo, FlowControl::kXonXoff, LineLevel::kOff,
            LineLevel::kUnchanged),
       com({2, 7}) + com({3, 3}) + com({4, 2}) + com({5, 2}) + com({5, 9})},
      // the 34401A: DTR/DSR handshake, DTR left to it
      {with(9600, 8, Parity::kNone, StopBits::kTwo, FlowControl::kDtrDsr, LineLevel::kOn,
            LineLevel::kOn),
       com({2, 8}) + com({3, 1}) + com({4, 2}) + com({5, 19}) + com({5, 18}) + com({5, 11})},
      {with(115200, 8, Parity::kOdd, StopBits::kOneAndHalf, FlowControl::kRtsCts, LineLevel::kOn,
            LineLevel::kOff),
       com({2, 8}) + com({3, 2}) + com({4, 3}) + com({5, 3}) + com({5, 8})},
      {with(300, 5, Parity::kMark, StopBits::kOne, FlowControl::kNone, LineLevel::kUnchanged,
            LineLevel::kUnchanged),
       com({2, 5}) + com({3, 4}) + com({4, 1}) + com({5, 1})},
  };
  for (const SettingsCase& c : cases) {
    Session s(c.settings);
    const uint32_t baud = c.settings.baud;
    const std::string expected =
        com({1, static_cast<int>(baud >> 24), static_cast<int>((baud >> 16) & 255),
             static_cast<int>((baud >> 8) & 255), static_cast<int>(baud & 255)}) +
        c.requests + com({10, 0}) + com({11, 0});
    EXPECT_EQ(s.take(neg(kDo, kComPort)), expected) << line_settings_text(c.settings);
  }
  // poll_modem keeps the modem reports on.
  HandshakeOptions polling;
  polling.poll_modem = true;
  Session s({}, polling);
  const std::string sent = s.take(neg(kDo, kComPort));
  const std::string masks = com({10, 0}) + com({11, 255});
  ASSERT_GT(sent.size(), masks.size());
  EXPECT_EQ(sent.substr(sent.size() - masks.size()), masks);
}

TEST(Rfc2217Client, ARefusedSettingFailsWithTheReason) {
  struct RefusalCase {
    std::string answers;
    std::string failure;
  };
  const RefusalCase cases[] = {
      {com({101, 0, 1, 0xc2, 0}) + com({102, 8}) + com({103, 1}) + com({104, 1}),
       "the far port refused 9600 baud: the server set 115200 baud"},
      {com({101, 0, 0, 0x25, 0x80}) + com({102, 7}),
       "the far port refused 8 data bits: the server set 7 data bits"},
      {com({103, 3}), "the far port refused parity none: the server set parity even"},
      {com({103, 9}), "the far port refused parity none: the server set parity code 9"},
      {com({104, 2}), "the far port refused 1 stop bit: the server set 2 stop bits"},
      {com({104, 3}), "the far port refused 1 stop bit: the server set 1.5 stop bits"},
      {com({101, 0x25, 0x80}), "the server answered SET-BAUDRATE with 2 bytes where 4 belong"},
  };
  for (const RefusalCase& c : cases) {
    Session s;
    s.take(neg(kDo, kComPort));
    s.take(c.answers);
    EXPECT_EQ(s.client.handshake().state(), HandshakeState::kFailed) << c.failure;
    EXPECT_EQ(s.client.handshake().failure(), c.failure);
  }
}

TEST(Rfc2217Client, SetControlAnsweredOtherwiseOrNotAtAllOnlyWarns) {
  // A server that answers every SET-CONTROL with 1.
  Session s;
  s.take(kSer2netGreeting);
  s.take(kPortAnswers + com({105, 1}) + com({105, 1}) + com({105, 1}));
  EXPECT_TRUE(s.client.handshake().configured());
  EXPECT_EQ(s.client.handshake().take_warnings(),
            (std::vector<std::string>{"the server answered \"DTR on\" with \"no flow control\"",
                                      "the server answered \"RTS on\" with \"no flow control\""}));
  EXPECT_EQ(s.client.handshake().take_warnings(), std::vector<std::string>{});

  // ser2net on a pseudo-terminal: the DTR and RTS requests get no answer at all. The
  // client waits a moment for them, then goes on.
  Session quiet;
  quiet.take(kSer2netGreeting);
  quiet.take(kPortAnswers + com({105, 1}), kStart + 100);
  EXPECT_EQ(quiet.client.handshake().state(), HandshakeState::kNegotiating);
  EXPECT_EQ(quiet.client.handshake().deadline(), kStart + 400);
  quiet.client.handshake().tick(kStart + 399);
  EXPECT_FALSE(quiet.client.handshake().configured());
  quiet.client.handshake().tick(kStart + 400);
  EXPECT_TRUE(quiet.client.handshake().configured());
  EXPECT_EQ(quiet.client.handshake().take_warnings(),
            (std::vector<std::string>{"the server did not answer \"DTR on\"",
                                      "the server did not answer \"RTS on\""}));

  // With pyserial's ign_set_control the port answers are enough.
  HandshakeOptions ignoring;
  ignoring.ignore_set_control = true;
  Session lenient({}, ignoring);
  lenient.take(kSer2netGreeting);
  lenient.take(kPortAnswers);
  EXPECT_TRUE(lenient.client.handshake().configured());
  EXPECT_EQ(lenient.client.handshake().take_warnings(), std::vector<std::string>{});
}

TEST(Rfc2217Client, SilenceOrRefusalFailsAtTheTimeLimit) {
  HandshakeOptions quick;
  quick.timeout_ms = 1500;
  // A raw TCP port: nothing Telnet ever comes back.
  Session raw({}, quick);
  raw.take("+1.2345E+0 VDC\r\n");
  raw.client.handshake().tick(kStart + 1499);
  EXPECT_EQ(raw.client.handshake().state(), HandshakeState::kNegotiating);
  raw.client.handshake().tick(kStart + 1500);
  EXPECT_EQ(raw.client.handshake().failure(),
            "the server did not take up the COM port option (RFC 2217) within 1.5 s; a raw TCP "
            "port is reached with socket://");
  EXPECT_EQ(raw.data, "+1.2345E+0 VDC\r\n");  // what came before the verdict is still data

  Session mute;
  mute.take(kSer2netGreeting + com({101, 0, 0, 0x25, 0x80}) + com({102, 8}));
  mute.client.handshake().tick(kStart + 3000);
  EXPECT_EQ(mute.client.handshake().failure(), "no answer to SET-PARITY within 3 s");

  Session refusing;
  refusing.take(neg(kDont, kComPort));
  EXPECT_EQ(refusing.client.handshake().failure(),
            "the server refuses the COM port option (RFC 2217)");
}

// Each request gets at most one answer, so two clients (or a client and a server that
// says the same twice) never talk in circles.
TEST(Rfc2217Client, NegotiationNeverLoops) {
  struct NegotiationCase {
    std::string from_server;
    std::string answer;
  };
  const NegotiationCase cases[] = {
      // clang-format off
      {neg(kDo, 0) + neg(kDo, 0), ""},                    // asked for already: no answer
      {neg(kWill, 1) + neg(kWill, 1), neg(kDont, 1) + neg(kDont, 1)},  // ECHO refused each time
      {neg(kDo, 1), neg(kWont, 1)},                       // the client does not echo either
      {neg(kDo, 24), neg(kWont, 24)},                     // nor anything else it does not know
      {neg(kWill, kComPort), neg(kDont, kComPort)},       // the server's side of 44 is not used
      {neg(kWill, 3) + neg(kWont, 3), neg(kDont, 3)},     // agreed, then withdrawn: confirmed
      {neg(kWill, 3) + neg(kWont, 3) + neg(kWill, 3), neg(kDont, 3) + neg(kDo, 3)},
      {neg(kDo, 3) + neg(kDont, 3), neg(kWont, 3)},
      {neg(kDont, 0) + neg(kDont, 0), ""},                // a refusal, not a change to confirm
      // clang-format on
  };
  for (const NegotiationCase& c : cases) {
    Session s;
    EXPECT_EQ(s.take(c.from_server), c.answer);
  }
}

TEST(Rfc2217Client, OnlyTheMetersBytesReachTheData) {
  Session s;
  s.take(kSer2netGreeting + kPortAnswers);
  // Reports, answers and stray negotiations amid two reading lines, fed byte by byte.
  const std::string stream = "+1.23" + com({107, 0x30}) + "45E+0 VDC\r" + neg(kWill, 1) +
                             "\n-12.3" + bytes({255, 255}) + "45E-3 ADC" + com({106, 0x60}) +
                             com({108}) + "\r\n";
  for (char c : stream) s.take(std::string(1, c));
  EXPECT_EQ(s.data, "+1.2345E+0 VDC\r\n-12.3" + bytes({255}) + "45E-3 ADC\r\n");
  EXPECT_EQ(s.client.handshake().modem_state(), 0x30);
  EXPECT_EQ(s.client.handshake().line_state(), 0x60);
  EXPECT_TRUE(s.client.handshake().sending_suspended());
  s.take(com({109}));
  EXPECT_FALSE(s.client.handshake().sending_suspended());
  EXPECT_EQ(ClientSession::encode(bytes({'a', 255})), bytes({'a', 255, 255}));
}

}  // namespace
}  // namespace dialwise::rfc2217
