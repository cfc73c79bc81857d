// The meter simulator on a pseudo-terminal behind Debian's ser2net: a plain TCP client
// gets the meter's lines through the raw accepter, and the Telnet/RFC 2217 client
// pieces, over a plain loopback socket, set the far port to 9600 8N1 (ser2net opens it
// at 115200) and keep everything but the meter's bytes out of the data.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "meter/line_settings.h"
#include "meter/rfc2217.h"
#include "tests/support/meter_sim.h"
#include "tests/support/ser2net_server.h"

namespace dialwise {
namespace {

using testing::LoopbackStream;
using testing::MeterSim;
using testing::Ser2netServer;

const std::string kIdentification = "FLUKE, 45, 0, 1.6 D1.6";
// One or two fields of the meter's format 2.
const std::regex kReadingLine(R"([+-][0-9.]+E[+-][0-9] [A-Z]+(, [+-][0-9.]+E[+-][0-9] [A-Z]+)?)");
constexpr int kWaitMs = 5000;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The meter's bytes cut into lines at CR LF.
struct Lines {
  std::string pending;
  std::vector<std::string> complete;

  void add(const std::string& bytes) {
    pending += bytes;
    for (size_t end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
      complete.push_back(pending.substr(0, end));
      pending.erase(0, end + 2);
    }
  }
  size_t readings() const {
    size_t count = 0;
    for (const std::string& line : complete) count += std::regex_match(line, kReadingLine) ? 1 : 0;
    return count;
  }
  bool has(const std::string& wanted) const {
    for (const std::string& line : complete) {
      if (line == wanted) return true;
    }
    return false;
  }
};

// Reads the meter's data until `done` holds or kWaitMs pass; `decode` turns what the
// socket gave into the meter's bytes (and may answer the server).
template <typename Decode, typename Done>
void read_until(LoopbackStream& stream, Lines& lines, Decode decode, Done done) {
  for (const int64_t until = now_ms() + kWaitMs; !done() && now_ms() < until && !stream.closed();) {
    const std::string got = stream.receive(50);
    if (!got.empty()) lines.add(decode(got));
  }
}

std::string lines_text(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines.complete) text += line + "\n";
  return text + "(pending: " + lines.pending + ")";
}

TEST(NetworkPortThroughSer2net, RawTcpCarriesTheMetersLines) {
  MeterSim sim({"--rate", "20"});
  ASSERT_FALSE(sim.device().empty()) << "the simulator did not start";
  Ser2netServer server({sim.device(), "9600n81", {}});
  ASSERT_TRUE(server.running()) << server.error();

  LoopbackStream stream(server.raw_port());
  ASSERT_TRUE(stream.connected());
  auto as_is = [](const std::string& bytes) { return bytes; };
  Lines lines;
  // ser2net may open the device a moment after the connect: ask until the meter answers.
  for (int attempt = 0; attempt < 10 && !lines.has(kIdentification); ++attempt) {
    ASSERT_TRUE(stream.send("*IDN?\r\n"));
    for (const int64_t until = now_ms() + 300; now_ms() < until && !lines.has(kIdentification);) {
      lines.add(stream.receive(50));
    }
  }
  ASSERT_TRUE(lines.has(kIdentification)) << lines_text(lines) << server.output();
  ASSERT_TRUE(stream.send("FORMAT 2\r\n"));
  read_until(stream, lines, as_is, [&] { return lines.readings() >= 3; });
  EXPECT_GE(lines.readings(), 3u) << lines_text(lines);
}

TEST(NetworkPortThroughSer2net, Rfc2217SetsTheFarPortAndLeavesOnlyTheMetersBytes) {
  MeterSim sim({"--rate", "20"});
  ASSERT_FALSE(sim.device().empty()) << "the simulator did not start";
  Ser2netServer server({sim.device(), "115200n81", {}});
  ASSERT_TRUE(server.running()) << server.error();

  LoopbackStream stream(server.rfc2217_port());
  ASSERT_TRUE(stream.connected());
  // ser2net opens the device for the client with its own settings first.
  std::string early;
  for (const int64_t until = now_ms() + kWaitMs;
       testing::device_line_settings(sim.device()) != "115200 8N1" && now_ms() < until;) {
    early += stream.receive(20);
  }
  ASSERT_EQ(testing::device_line_settings(sim.device()), "115200 8N1") << server.output();

  rfc2217::ClientSession session(LineSettings{});  // 9600 8N1, no flow control, DTR and RTS on
  std::string data;
  ASSERT_TRUE(stream.send(session.start(now_ms())));
  ASSERT_TRUE(stream.send(session.receive(early, now_ms(), data)));
  rfc2217::ClientHandshake& handshake = session.handshake();
  for (const int64_t until = now_ms() + kWaitMs;
       handshake.state() == rfc2217::HandshakeState::kNegotiating && now_ms() < until;) {
    const std::string got = stream.receive(20);
    ASSERT_TRUE(stream.send(session.receive(got, now_ms(), data)));
    handshake.tick(now_ms());
  }
  ASSERT_TRUE(handshake.configured()) << handshake.failure() << "\n" << server.output();
  // On a pseudo-terminal ser2net cannot set DTR or RTS and does not answer those two:
  // warnings, nothing more.
  for (const std::string& warning : handshake.take_warnings()) {
    std::printf("warning: %s\n", warning.c_str());
    EXPECT_TRUE(warning == "the server did not answer \"DTR on\"" ||
                warning == "the server did not answer \"RTS on\"")
        << warning;
  }
  EXPECT_EQ(testing::device_line_settings(sim.device()), "9600 8N1");

  auto decode = [&](const std::string& bytes) {
    std::string meter_bytes;
    stream.send(session.receive(bytes, now_ms(), meter_bytes));
    return meter_bytes;
  };
  Lines lines;
  lines.add(data);
  ASSERT_TRUE(stream.send(rfc2217::ClientSession::encode("*IDN?\r\n")));
  read_until(stream, lines, decode, [&] { return lines.has(kIdentification); });
  ASSERT_TRUE(lines.has(kIdentification)) << lines_text(lines);
  ASSERT_TRUE(stream.send(rfc2217::ClientSession::encode("FORMAT 2\r\n")));
  read_until(stream, lines, decode, [&] { return lines.readings() >= 3; });
  EXPECT_GE(lines.readings(), 3u) << lines_text(lines);
  // The meter's lines and prompts, and nothing of Telnet among them.
  for (const std::string& line : lines.complete) {
    EXPECT_TRUE(line == kIdentification || line == "=>" || std::regex_match(line, kReadingLine))
        << "not the meter's: " << line;
  }
  EXPECT_EQ(lines.pending.find('\xff'), std::string::npos);
  EXPECT_EQ(handshake.state(), rfc2217::HandshakeState::kConfigured);
}

}  // namespace
}  // namespace dialwise
