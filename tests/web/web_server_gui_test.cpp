// The real program's web server, end to end: dialwise on the meter simulator with
// "-port<n>", clients on 127.0.0.1. The answer's exact bytes, the silent client's
// 404, clients that come together or leave early, a port that another program holds
// at start, and a port number too large to be one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <regex>
#include <thread>

#include "base/product.h"
#include "base/version_record.h"
#include "platform/posix/version_reader.h"
#include "tests/support/loopback_client.h"
#include "tests/support/web_program.h"

namespace dialwise::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kGet = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
const std::string kNotFound =
    "HTTP/1.1 404 Not Found\r\nServer: zq\r\nContent-Type: text/html\r\n"
    "Content-Length: 0\r\nConnection: close\r\n\r\n";

// An ohm reading with a microampere reading on the second display.
const std::string kOhmsAndMicroamps = "+10.000E+3 OHMS, +100.00E-6 AAC";
const std::string kOhmsAndMicroampsTitle =
    "| +10.000k\xEA / +100.00\xE6"
    "A";

struct Answer {
  std::string head;  // status line and headers, with the empty line
  std::string body;
};

Answer split_answer(const std::string& bytes) {
  const size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return {bytes, {}};
  return {bytes.substr(0, end + 4), bytes.substr(end + 4)};
}

std::string head_of_200(size_t body_size) {
  return "HTTP/1.1 200 OK\r\nServer: zq\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(body_size) + "\r\nConnection: close\r\n\r\n";
}

std::string regex_escape(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// The version the program carries in its own executable file.
std::string program_version() {
  const auto record = platform::posix::read_elf_section(DIALWISE_EXE, kVersionRecordSection, 1024);
  if (!record) return "?";
  return version_from_record(*record).value_or("?");
}

std::string local_now(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  char text[64];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

WebProgramOptions meter_options(std::vector<std::string> sim_options, bool sim_stdin = false) {
  WebProgramOptions options;
  options.sim_options = std::move(sim_options);
  options.sim_stdin = sim_stdin;
  return options;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A client that connects, maybe sends, and leaves before the answer: with a FIN, or
// with a reset (SO_LINGER 0), after `stay` on the connection.
void connect_and_leave(int port, const std::string& request, bool reset, milliseconds stay) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  if (!request.empty()) {
    ASSERT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
  }
  std::this_thread::sleep_for(stay);
  if (reset) {
    const linger abort_at_close{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_at_close, sizeof abort_at_close);
  }
  close(fd);
}

// The program on a meter whose lines the test feeds, with its server listening.
class WebServerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.started());
    ASSERT_NO_FATAL_FAILURE(feed_reading(kOhmsAndMicroamps, kOhmsAndMicroampsTitle));
    ASSERT_TRUE(web_.wait_for_listener());
  }

  // Sends one meter line and waits until the title shows it.
  void feed_reading(const std::string& line, const std::string& title_part) {
    web_.sim().feed(line + "\n");
    ASSERT_TRUE(web_.run().wait_for_title(title_part)) << web_.run().title();
  }

  WebProgram web_{meter_options({"--stdin", "--rate", "20"}, true)};
};

TEST_F(WebServerRun, AnswerBytesAreExactAndThePageShowsTheReading) {
  const std::string date_before = local_now("%d-%b-%Y");
  const std::string time_before = local_now("%H:%M:%S");
  const Answer answer = split_answer(http_exchange(web_.port(), kGet));
  const std::string date_after = local_now("%d-%b-%Y");
  const std::string time_after = local_now("%H:%M:%S");

  EXPECT_EQ(answer.head, head_of_200(answer.body.size()));
  const std::string before_date =
      "<html><head><title>dialwise " + program_version() +
      "</title><link rel='icon' type='image/png' "
      "href='https://dialwise.example/Dialwise/dialwise.ico' />"
      "<meta name='viewport' content='width=device-width, initial-scale=1'>"
      "<meta name='mobile-web-app-capable' content='yes'><style>"
      "body {background: #000; color:#0f0; font-family:'Arial','Verdana',sans-serif; "
      "font-size:4vh; margin:0; padding:0; text-align: center;}"
      "@font-face {font-family: 'myseg7'; src: "
      "url('https://dialwise.example/Dialwise/Dialwise2.ttf');  format('truetype');}"
      ".val1 {font-family:serif; font-size:13vh;}"
      ".unit1 {font-size:8vh; color:#0f0; text-align:right; line-height: 0.5;}"
      ".val2 {font-family:serif; font-size:8vh;}"
      ".unit2 {font-size:5vh; color:#0f0; text-align:right; line-height: 0.5;}"
      "</style></head><body>";
  const std::string after_time =
      "<br><hr><div class='val1'>+10.000</div><div class='unit1'>k&#8486; </div><br><hr>"
      "<div class='val2'>+100.00</div><div class='unit2'>&micro;A AC</div><br><hr>"
      "</body></html>";
  const std::regex page(regex_escape(before_date) +
                        "(\\d\\d-(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)-\\d{4})"
                        "&nbsp;&nbsp;(\\d\\d:\\d\\d:\\d\\d)" +
                        regex_escape(after_time));
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(answer.body, parts, page)) << answer.body;

  // The date and time of the request, from the computer's local clock.
  EXPECT_TRUE(parts[1] == date_before || parts[1] == date_after) << parts[1];
  const std::string time = parts[2];
  if (time_before <= time_after) {  // not across midnight
    EXPECT_LE(time_before, time);
    EXPECT_LE(time, time_after);
  }

  // A later reading shows on the next request; a single display leaves the second empty.
  feed_reading("-1.2345E+0 VDC", "| -1.2345V");
  const Answer later = split_answer(http_exchange(web_.port(), kGet));
  EXPECT_EQ(later.head, head_of_200(later.body.size()));
  EXPECT_NE(later.body.find("<div class='val1'>-1.2345</div><div class='unit1'>V DC</div>"
                            "<br><hr><div class='val2'></div><div class='unit2'> </div>"),
            std::string::npos)
      << later.body;
}

TEST_F(WebServerRun, AnyRequestWithContentGetsThePage) {
  const std::string requests[] = {
      "HEAD /status HTTP/1.0\r\n\r\n",
      "POST /x?set=1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc",
      "hello, not HTTP at all\n",
      std::string("\0\xff", 2),
  };
  for (const std::string& request : requests) {
    const Answer answer = split_answer(http_exchange(web_.port(), request));
    EXPECT_EQ(answer.head, head_of_200(answer.body.size())) << request;
    EXPECT_NE(answer.body.find("<div class='unit1'>k&#8486; </div>"), std::string::npos);
  }
}

TEST_F(WebServerRun, SilentClientGetsThe404AfterTheWait) {
  std::string waits;
  for (int attempt = 0; attempt < 5; ++attempt) {
    LoopbackClient client(web_.port());
    ASSERT_TRUE(client.connected());
    const Clock::time_point start = Clock::now();
    const std::string answer = client.read_until_closed();
    const double waited = ms_since(start);
    EXPECT_EQ(answer, kNotFound);
    EXPECT_EQ(answer.size(), 101u);
    waits += " " + std::to_string(static_cast<int>(waited));
  }
  std::cout << "[ figures  ] a silent client got the 404 after (ms):" << waits << "\n";
}

TEST_F(WebServerRun, ClientsThatConnectTogetherAreAllServed) {
  LoopbackClient first(web_.port());
  LoopbackClient second(web_.port());
  LoopbackClient silent(web_.port());
  ASSERT_TRUE(first.connected() && second.connected() && silent.connected());
  const Clock::time_point start = Clock::now();
  ASSERT_TRUE(first.send_text(kGet));
  ASSERT_TRUE(second.send_text("GET /again HTTP/1.1\r\n\r\n"));

  // Each is read in its own thread, so each arrival time is its own.
  std::string answers[3];
  double arrived[3] = {};
  LoopbackClient* clients[3] = {&first, &second, &silent};
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i) {
    readers.emplace_back([&, i] {
      answers[i] = clients[i]->read_until_closed();
      arrived[i] = ms_since(start);
    });
  }
  for (std::thread& reader : readers) reader.join();

  for (int i = 0; i < 2; ++i) {
    const Answer answer = split_answer(answers[i]);
    EXPECT_EQ(answer.head, head_of_200(answer.body.size())) << i;
    EXPECT_NE(answer.body.find("<div class='val1'>+10.000</div>"), std::string::npos) << i;
  }
  // The third sent nothing; whichever pass took it, the wait gave it nothing to read.
  EXPECT_EQ(answers[2], kNotFound);
  std::cout << "[ figures  ] three clients connected together were answered after "
            << static_cast<int>(arrived[0]) << ", " << static_cast<int>(arrived[1]) << " and "
            << static_cast<int>(arrived[2]) << " ms\n";
}

TEST_F(WebServerRun, ClientsThatLeaveEarlyNeitherEndNorStallTheProgram) {
  struct Leaver {
    const char* what;
    std::string request;
    bool reset;
    milliseconds stay;
  };
  const Leaver leavers[] = {
      {"sends a request and closes at once", kGet, false, milliseconds(0)},
      {"sends nothing and closes at once", "", false, milliseconds(0)},
      {"sends a request and resets at once", kGet, true, milliseconds(0)},
      {"sends a request and resets during the wait", kGet, true, milliseconds(60)},
      {"sends nothing and resets during the wait", "", true, milliseconds(60)},
  };
  for (const Leaver& leaver : leavers) {
    SCOPED_TRACE(leaver.what);
    connect_and_leave(web_.port(), leaver.request, leaver.reset, leaver.stay);
    // The next client is answered in full.
    const Answer answer = split_answer(http_exchange(web_.port(), kGet));
    EXPECT_EQ(answer.head, head_of_200(answer.body.size()));
    EXPECT_TRUE(web_.run().running());
  }
  // Many at once, then the meter's next reading still reaches the title.
  for (int i = 0; i < 10; ++i) {
    connect_and_leave(web_.port(), i % 2 ? kGet : "", i % 3 == 0, milliseconds(0));
  }
  feed_reading("+4.5678E-3 ADC", "| +4.5678mA");
  EXPECT_TRUE(web_.run().running());
  const Answer answer = split_answer(http_exchange(web_.port(), kGet));
  EXPECT_NE(answer.body.find("<div class='val1'>+4.5678</div><div class='unit1'>mA DC</div>"),
            std::string::npos);
  EXPECT_EQ(web_.run().error_output(), "");
}

TEST(WebServerBeforeReadings, PageHasEmptyBlocksUntilTheFirstReading) {
  WebProgram web(meter_options({"--stdin"}, true));  // the meter stays quiet
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_listener());
  const Answer answer = split_answer(http_exchange(web.port(), kGet));
  EXPECT_EQ(answer.head, head_of_200(answer.body.size()));
  EXPECT_NE(answer.body.find("<br><hr><div class='val1'></div><div class='unit1'> </div><br><hr>"
                             "<div class='val2'></div><div class='unit2'> </div><br><hr>"
                             "</body></html>"),
            std::string::npos)
      << answer.body;
}

TEST(WebServerPort, PortHeldAtStartIsTakenOnceItIsFree) {
  const int port = free_local_port();
  ASSERT_NE(port, 0);
  const int holder = hold_port(port);
  ASSERT_GE(holder, 0);
  WebProgramOptions options = meter_options({"--rate", "10"});
  options.port = port;
  WebProgram web(options);
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_reading());

  // Every pass tries again and fails quietly, while the readings go on; the failed
  // attempts leave no descriptor behind.
  const std::string csv = web.csv_path();
  const int records = count_crlf_lines(csv);
  const int descriptors = open_descriptor_count(web.run().pid());
  ASSERT_TRUE(wait_until([&] { return count_crlf_lines(csv) >= records + 5; },
                         [] { std::this_thread::sleep_for(milliseconds(50)); }));
  EXPECT_EQ(listening_ports_of(web.run().pid()), std::vector<int>{});
  EXPECT_EQ(open_descriptor_count(web.run().pid()), descriptors);
  EXPECT_TRUE(web.run().running());

  close(holder);
  const Clock::time_point freed = Clock::now();
  ASSERT_TRUE(web.wait_for_listener());
  const double took = ms_since(freed);
  const Answer answer = split_answer(http_exchange(port, kGet));
  EXPECT_EQ(answer.head, head_of_200(answer.body.size()));
  EXPECT_EQ(web.run().error_output(), "");  // nothing was shown or reported
  EXPECT_EQ(web.run().x().find_by_pid(web.run().pid()).size(), 1u);  // no message box
  std::cout << "[ figures  ] the server listened " << static_cast<int>(took)
            << " ms after the port was freed\n";

  // Esc ends the program, and the port is free again.
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
  EXPECT_FALSE(LoopbackClient(port).connected());
}

TEST(WebServerPort, Port40000LeavesTheServerOff) {
  constexpr int kTooLarge = 40000;  // beyond 32767: no positive 16-bit number
  const int probe = hold_port(kTooLarge);
  const bool nobody_else_there = probe >= 0;
  if (probe >= 0) close(probe);

  WebProgramOptions options = meter_options({"--rate", "10"});
  options.port_word = "-port40000";
  WebProgram web(options);
  ASSERT_TRUE(web.started());
  ASSERT_TRUE(web.wait_for_reading());
  // The program runs as usual: readings go on reaching the CSV file.
  ASSERT_TRUE(wait_until([&] { return count_crlf_lines(web.csv_path()) >= 5; },
                         [] { std::this_thread::sleep_for(milliseconds(50)); }));
  // No listener on 40000, nor on any number it could have wrapped to.
  EXPECT_EQ(listening_ports_of(web.run().pid()), std::vector<int>{});
  if (nobody_else_there) {
    EXPECT_FALSE(LoopbackClient(kTooLarge).connected());
  }
  EXPECT_TRUE(web.run().running());
  web.run().key("Escape");
  EXPECT_EQ(web.run().wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
