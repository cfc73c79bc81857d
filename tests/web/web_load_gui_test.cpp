// The web server under load: four clients on 127.0.0.1 each make requests one after
// another (at least 50 each, and for at least two seconds) while the meter keeps
// sending. Every request must be answered in full, and the readings must keep reaching
// the CSV file meanwhile. The figures
// (requests per second, the time taken, readings logged) are reported, not asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <thread>

#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kClients = 4;
constexpr int kRequestsEach = 50;   // at least
constexpr double kLoadSeconds = 2;  // at least: long enough for ten readings
constexpr double kMeterRate = 5;    // readings a second

const std::string kGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

double seconds_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A 200 answer whose body is exactly as long as its Content-Length says.
bool complete_page(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  if (answer.rfind("HTTP/1.1 200 OK\r\n", 0) != 0 || end == std::string::npos) return false;
  const std::string length_header = "\r\nContent-Length: ";
  const size_t at = answer.find(length_header);
  if (at == std::string::npos || at > end) return false;
  const size_t length = std::stoul(answer.substr(at + length_header.size()));
  return length > 0 && answer.size() - (end + 4) == length &&
         answer.find("<div class='val1'>") != std::string::npos;
}

struct Sample {
  double at;  // seconds since the load began
  int records;
};

TEST(WebServerLoad, AllRequestsAnsweredWhileReadingsKeepBeingLogged) {
  WebProgramOptions options;
  options.sim_options = {"--rate", std::to_string(kMeterRate)};
  WebProgram web(options);
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_reading());
  ASSERT_TRUE(web.wait_for_listener());
  const std::string csv = web.csv_path();
  ASSERT_FALSE(csv.empty());

  const int descriptors = open_descriptor_count(web.run().pid());
  std::atomic<int> answered{0};
  std::atomic<int> sent_requests{0};
  std::atomic<int> running{kClients};
  std::mutex latency_lock;
  double slowest = 0;
  const Clock::time_point start = Clock::now();
  std::vector<Sample> samples{{0, count_crlf_lines(csv)}};
  std::vector<std::thread> clients;
  for (int client = 0; client < kClients; ++client) {
    clients.emplace_back([&] {
      for (int request = 0;
           request < kRequestsEach || seconds_between(start, Clock::now()) < kLoadSeconds;
           ++request) {
        const Clock::time_point sent = Clock::now();
        ++sent_requests;
        if (complete_page(http_exchange(web.port(), kGet, 10000))) ++answered;
        const double took = seconds_between(sent, Clock::now());
        std::lock_guard<std::mutex> hold(latency_lock);
        slowest = std::max(slowest, took);
      }
      --running;
    });
  }
  while (running > 0) {
    std::this_thread::sleep_for(milliseconds(100));
    samples.push_back({seconds_between(start, Clock::now()), count_crlf_lines(csv)});
  }
  for (std::thread& client : clients) client.join();
  const double total = seconds_between(start, Clock::now());

  EXPECT_EQ(answered, sent_requests);
  EXPECT_GE(sent_requests, kClients * kRequestsEach);
  EXPECT_TRUE(web.run().running());
  // Every connection is closed again (the last one perhaps a moment after its answer).
  EXPECT_TRUE(wait_until([&] { return open_descriptor_count(web.run().pid()) == descriptors; },
                         [] { std::this_thread::sleep_for(milliseconds(20)); }, milliseconds(1000)))
      << open_descriptor_count(web.run().pid()) << " descriptors, " << descriptors << " before";

  // Readings kept arriving throughout: the CSV grew in every quarter of the load.
  const int logged = samples.back().records - samples.front().records;
  for (int quarter = 0; quarter < 4; ++quarter) {
    const double from = total * quarter / 4;
    const double to = total * (quarter + 1) / 4;
    int first = -1, last = -1;
    for (const Sample& sample : samples) {
      if (sample.at < from || sample.at > to) continue;
      if (first < 0) first = sample.records;
      last = sample.records;
    }
    EXPECT_GT(last, first) << "no reading logged between " << from << " and " << to << " s";
  }
  double longest_gap = 0, last_change = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].records != samples[i - 1].records) {
      longest_gap = std::max(longest_gap, samples[i].at - last_change);
      last_change = samples[i].at;
    }
  }

  std::cout << "[ figures  ] " << answered << " of " << sent_requests << " requests from "
            << kClients << " clients answered in " << total << " s: " << answered / total
            << " requests/s, slowest answer " << slowest << " s\n"
            << "[ figures  ] " << logged << " readings logged during the load (meter sends "
            << kMeterRate << "/s, " << kMeterRate * total << " expected), longest gap "
            << longest_gap << " s\n";
}

}  // namespace
}  // namespace dialwise::testing
