// Load on the stream and the history, over real loopback sockets: 32 /events
// subscribers and 4 history clients (two asking /readings.json, two /readings.csv, each
// after the last sequence number it has) while the meter sends 20 readings a second.
// Every subscriber gets every reading once and in order, every history client gets
// every reading, and the CSV log misses none.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/web_program.h"
#include "tests/support/x11_tools.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kReadings = 400;  // 20 s at 20 a second
constexpr int kSubscribers = 32;

int connect_to(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// The sequence numbers of the ids in a stream, in order.
std::vector<uint64_t> ids_in(const std::string& stream) {
  std::vector<uint64_t> ids;
  const std::regex id("\nid: ([0-9]+)/");
  for (auto it = std::sregex_iterator(stream.begin(), stream.end(), id);
       it != std::sregex_iterator(); ++it) {
    ids.push_back(std::stoull((*it)[1]));
  }
  return ids;
}

// A history client: asks for what came after the last reading it has.
struct HistoryClient {
  bool csv = false;
  std::vector<uint64_t> got;
  void ask(int port) {
    const uint64_t since = got.empty() ? 0 : got.back();
    const std::string answer = http_exchange(
        port, std::string("GET /readings.") + (csv ? "csv" : "json") +
                  "?since=" + std::to_string(since) + " HTTP/1.1\r\nConnection: close\r\n\r\n");
    const std::regex number(csv ? "\r\n([0-9]+)," : "\\{\"sequence\":([0-9]+),");
    for (auto it = std::sregex_iterator(answer.begin(), answer.end(), number);
         it != std::sregex_iterator(); ++it) {
      got.push_back(std::stoull((*it)[1]));
    }
  }
};

TEST(EventLoad, ThirtyTwoSubscribersAndFourHistoryClientsAtTwentyReadingsASecond) {
  WebProgramOptions options;
  options.sim_options = {"--stdin", "--rate", "50"};
  options.sim_stdin = true;
  WebProgram web(options);
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());

  std::vector<int> fds;
  std::vector<std::string> streams(kSubscribers);
  for (int i = 0; i < kSubscribers; ++i) {
    const int fd = connect_to(web.port());
    ASSERT_GE(fd, 0);
    const std::string request = "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    fds.push_back(fd);
  }
  auto read_streams = [&](int timeout_ms) {
    std::vector<pollfd> waits;
    for (int fd : fds) waits.push_back({fd, POLLIN, 0});
    if (poll(waits.data(), waits.size(), timeout_ms) <= 0) return;
    for (size_t i = 0; i < waits.size(); ++i) {
      if (!(waits[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[65536];
      const ssize_t got = recv(fds[i], buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) streams[i].append(buffer, static_cast<size_t>(got));
    }
  };
  // Every subscriber is in before the first reading.
  ASSERT_TRUE(wait_until(
      [&] {
        for (const std::string& s : streams) {
          if (s.find("event: state") == std::string::npos) return false;
        }
        return true;
      },
      [&] { read_streams(100); }, seconds(10)));

  std::atomic<bool> fed{false};
  std::thread feeder([&] {
    for (int i = 1; i <= kReadings; ++i) {
      web.sim().feed("+" + std::to_string(1000 + i).insert(1, ".") + "E+0 VDC\n");
      std::this_thread::sleep_for(milliseconds(50));
    }
    fed = true;
  });
  HistoryClient history[4] = {{false, {}}, {false, {}}, {true, {}}, {true, {}}};
  auto all_have = [&] {
    for (const std::string& s : streams) {
      if (s.find("\nid: " + std::to_string(kReadings) + "/") == std::string::npos) return false;
    }
    return true;
  };
  const auto deadline = std::chrono::steady_clock::now() + seconds(kReadings / 20 + 30);
  int round = 0;
  while (!(fed && all_have()) && std::chrono::steady_clock::now() < deadline) {
    read_streams(50);
    if (++round % 5 == 0) {
      for (HistoryClient& h : history) h.ask(web.port());
    }
  }
  feeder.join();
  for (HistoryClient& h : history) h.ask(web.port());
  for (int fd : fds) close(fd);

  std::vector<uint64_t> all;
  for (int s = 1; s <= kReadings; ++s) all.push_back(static_cast<uint64_t>(s));
  for (int i = 0; i < kSubscribers; ++i) EXPECT_EQ(ids_in(streams[i]), all) << "subscriber " << i;
  for (const HistoryClient& h : history) EXPECT_EQ(h.got, all) << (h.csv ? "csv" : "json");
  // The log has its header and a record for every reading.
  ASSERT_TRUE(wait_until([&] { return count_crlf_lines(web.csv_path()) == kReadings + 1; },
                         [] { std::this_thread::sleep_for(milliseconds(100)); }, seconds(5)))
      << count_crlf_lines(web.csv_path());
}

}  // namespace
}  // namespace dialwise::testing
