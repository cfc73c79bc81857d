// The real program on a meter behind Debian's ser2net (the simulator on a
// pseudo-terminal, a raw TCP and a telnet(rfc2217) accepter): identification,
// readings, logs and page through each URL; the far port set to 9600 8N1 by the
// program itself; a server that goes away and comes back; and the red screen with the
// reason for a host that refuses, a server that never answers and a name that is not
// found. A Telnet server of the test's own puts IAC sequences, NULs and option
// requests inside the meter's lines.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_client.h"
#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"
#include "tests/support/ser2net_server.h"

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The background colour, looked for at pixel (2, 2), where no text is drawn. Colours are compared
// exactly, with no tolerance.
const Rgb kRed{170, 0, 0};
const Rgb kYellow{255, 255, 85};
// What the title shows of the identification line "FLUKE, 45, 0, 1.6 D1.6" once "FLUKE," is taken
// off. It must match what the simulator and MessyTelnetMeter answer to *IDN?.
const std::string kIdent = " 45, 0, 1.6 D1.6";
// The window is taken as a grid of text cells: 57 columns of 8 pixels and 12 rows of 16, so 456 by
// 192 pixels.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kColumns = 57;
constexpr int kRows = 12;

ProgramOptions program(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
  ProgramOptions options;
  options.args = std::move(args);
  options.env = std::move(env);
  return options;
}

// The part of the title that stays the same while a meter is connected. The tests append " | " and
// the reading; with nothing after the bar, the meter is identified but has sent no reading yet.
std::string fixed_title(const std::string& port) { return "dialwise (" + port + ")" + kIdent; }

// Compares the whole title, so a reading that still carries "(no data)" or a wrong unit does not
// pass.
bool wait_for_exact_title(ProgramRun& run, const std::string& title,
                          milliseconds limit = seconds(10)) {
  return wait_until([&] { return run.title() == title; }, [] {}, limit);
}

std::string url(const char* scheme, int port) {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
}

// Counts only lines that are closed by `end`: "a\r\nb" gives just "a", so a half-written record is
// left out. `end` must not be empty, or the search would stay at the same place for good.
std::vector<std::string> file_lines(const std::string& path, const std::string& end) {
  const std::string text = read_file(path);
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t stop = text.find(end, start);
    if (stop == std::string::npos) break;
    lines.push_back(text.substr(start, stop - start));
    start = stop + end.size();
  }
  return lines;
}

// With the header gone, records[0] is the first reading. An empty file gives an empty list.
std::vector<std::string> csv_records(const std::string& directory) {
  std::vector<std::string> lines = file_lines(only_file_with_suffix(directory, ".csv"), "\r\n");
  if (!lines.empty()) lines.erase(lines.begin());  // the header
  return lines;
}

// Gives the whole response, headers included, or an empty string when the connection fails, which
// then makes the caller's search for a text fail.
std::string web_get(int port, const std::string& path) {
  LoopbackClient client(port);
  if (!client.connected()) return {};
  client.send_text("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
  return client.read_until_closed(3000);
}

// Rows and columns count from 1: row 5, column 15 covers y 64 to 79 and x 112 to 119. One yellow
// pixel is enough. Pixels outside the picture are skipped, so an empty capture has no yellow
// cells.
bool yellow_cell(const Capture& shot, int row, int column) {
  for (int y = (row - 1) * kCellHeight; y < row * kCellHeight; ++y) {
    for (int x = (column - 1) * kCellWidth; x < column * kCellWidth; ++x) {
      if (x < shot.width && y < shot.height && shot.at(x, y) == kYellow) return true;
    }
  }
  return false;
}

// Shows which cells hold a character, not which character it is: two texts of the same length with
// spaces in the same places give the same pattern.
std::string yellow_pattern(const Capture& shot, int row) {
  std::string cells;
  for (int column = 1; column <= kColumns; ++column) {
    cells.push_back(yellow_cell(shot, row, column) ? '#' : ' ');
  }
  return cells;
}

// The counterpart of yellow_pattern for a known text. Column 3 with "Why: no" gives two blanks,
// "####", a blank, "##" and blanks up to column 57. Text past the last column is cut off.
std::string expected_pattern(int column, const std::string& text) {
  std::string cells(kColumns, ' ');
  for (size_t i = 0; i < text.size() && column - 1 + i < cells.size(); ++i) {
    if (text[i] != ' ') cells[column - 1 + i] = '#';
  }
  return cells;
}

// The red screen naming the port, with "Why:" and the reason from row 9, column 3.
void expect_red_screen_with_reason(ProgramRun& run, const std::string& port,
                                   const std::string& reason, const std::string& shot,
                                   milliseconds limit = seconds(20)) {
  // One entry more than there are rows, so that the index is the row number; entry 0 is not used.
  // Rows not filled in below must be free of yellow.
  std::vector<std::string> expected(kRows + 1, std::string(kColumns, ' '));
  // A long port name starts further left, so that the line fits its row.
  const std::string not_found = "Fluke Not Found on " + port + " !";
  expected[5] =
      expected_pattern(std::min(15, kColumns + 1 - static_cast<int>(not_found.size())), not_found);
  expected[7] = expected_pattern(12, "Please check port and try again");
  expected[9] = expected_pattern(3, "Why: " + reason);
  Capture picture;
  // Keeps its capture in `picture`, so the last one is still there after the wait. The height is
  // checked first, so that no pixel is read from an empty capture.
  auto shows_it = [&] {
    picture = run.x().capture_on_top(run.wait_for_window(milliseconds(0)));
    if (picture.height != kRows * kCellHeight || picture.at(2, 2) != kRed) return false;
    for (int row = 1; row <= kRows; ++row) {
      if (yellow_pattern(picture, row) != expected[row]) return false;
    }
    return true;
  };
  const bool shown = wait_until(
      shows_it, [] {}, limit);
  // Written before the check, so a failed run also leaves a picture of what was on the screen.
  picture.write_png(screenshot_path(shot));
  EXPECT_TRUE(shown) << "no red screen with the reason " << reason;
  // The same reason must also reach the error output, after the port as it was given on the
  // command line.
  EXPECT_NE(run.error_output().find(port + ": " + reason), std::string::npos) << run.error_output();
  // A key press leaves the red screen, and the exit code is 0 although no meter was found.
  run.key("space");
  EXPECT_EQ(run.wait_exit(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(run.work_dir())) << "a log was made";
}

TEST(NetworkMeter, EachUrlCarriesIdentificationReadingsLogsAndPage) {
  struct Case {
    const char* scheme;
    const char* device_settings;  // what ser2net opens the device with
  };
  // The RFC 2217 device starts at 115200 so that finding 9600 later proves the program changed it.
  // Nothing sets the port behind the raw accepter, so it has to start at 9600.
  for (const Case& c : {Case{"socket", "9600n81"}, Case{"rfc2217", "115200n81"}}) {
    SCOPED_TRACE(c.scheme);
    MeterSim sim({"--stdin", "--rate", "50"}, true);
    ASSERT_FALSE(sim.device().empty());
    Ser2netServer server({sim.device(), c.device_settings, {"chardelay: false"}});
    ASSERT_TRUE(server.running()) << server.error();
    const bool rfc2217 = std::string(c.scheme) == "rfc2217";
    const std::string port = url(c.scheme, rfc2217 ? server.rfc2217_port() : server.raw_port());
    const int web = free_local_port();
    ProgramRun run(program({port, "-port" + std::to_string(web)}));
    ASSERT_TRUE(wait_for_exact_title(run, fixed_title(port) + " | ")) << run.title() << "\n"
                                                                      << run.error_output();
    // Through RFC 2217 the program set the far port itself; a raw port stays as
    // ser2net opened it.
    EXPECT_EQ(device_line_settings(sim.device()), "9600 8N1");
    // Each line is fed only after the title has shown the one before, so the two lines make two
    // separate records.
    sim.feed("+1.2345E+0 VDC\n");
    ASSERT_TRUE(wait_for_exact_title(run, fixed_title(port) + " | +1.2345V")) << run.title();
    // Two fields in one line are one reading: the title joins them with " / ", and the CSV file
    // gets one record holding both.
    sim.feed("+230.12E+0 VAC, +50.002E+0 FREQ\n");
    ASSERT_TRUE(wait_for_exact_title(run, fixed_title(port) + " | +230.12V / +50.002Hz"));
    const std::string json = web_get(web, "/reading.json");
    EXPECT_NE(json.find("\"text\":\"+230.12\""), std::string::npos) << json;
    EXPECT_NE(json.find(port), std::string::npos) << json;
    run.screenshot(std::string("network_meter_") + c.scheme);
    run.key("Escape");
    EXPECT_EQ(run.wait_exit(), 0);
    // The files are read only after the program has exited, when nothing more is written to them.
    const std::vector<std::string> records = csv_records(run.work_dir());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].find("+1.2345"), std::string::npos) << records[0];
    EXPECT_NE(records[1].find("+50.002"), std::string::npos) << records[1];
    EXPECT_EQ(file_lines(only_file_with_suffix(run.work_dir(), ".log"), "\r\n").size(), 2u);
  }
}

TEST(NetworkMeter, AServerAwayForFiveSecondsGoesStaleThenReconnectsIntoTheSameLogs) {
  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  Ser2netServer server({sim.device(), "115200n81", {"chardelay: false"}});
  ASSERT_TRUE(server.running()) << server.error();
  const std::string port = url("rfc2217", server.rfc2217_port());
  ProgramRun run(program({port}));
  const std::string fixed = fixed_title(port);
  ASSERT_TRUE(wait_for_exact_title(run, fixed + " | ")) << run.title() << run.error_output();
  sim.feed("+1.1111E+0 VDC\n");
  ASSERT_TRUE(wait_for_exact_title(run, fixed + " | +1.1111V"));

  server.stop();
  EXPECT_TRUE(wait_for_exact_title(run, fixed + " | +1.1111V (no data)", seconds(5)))
      << run.title();
  // Longer than two tries of 2 s, so the program has failed to reconnect at least once and must
  // still run with the old reading marked stale.
  std::this_thread::sleep_for(seconds(5));
  EXPECT_TRUE(run.running());
  EXPECT_EQ(run.title(), fixed + " | +1.1111V (no data)");
  // The program keeps the URL it was started with, so the restarted server has to listen on the
  // same port.
  ASSERT_TRUE(server.start()) << server.error();
  // Back within one try of 2 s and its identification; the next reading is fresh.
  sim.feed("+2.2222E+0 VDC\n");
  // A line fed while the program is not yet connected may be lost, so it is fed again after each
  // look at the title. The number of +2.2222 records therefore varies, and the checks below use
  // only the first and the last record.
  EXPECT_TRUE(wait_until(
      [&] {
        if (run.title() == fixed + " | +2.2222V") return true;
        sim.feed("+2.2222E+0 VDC\n");
        return false;
      },
      [] { std::this_thread::sleep_for(milliseconds(200)); }, seconds(10)))
      << run.title();
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
  // One pair of logs, with the readings from before and after.
  const std::vector<std::string> files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(run.work_dir())) {
      names.push_back(entry.path().extension().string());
    }
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }();
  // A second pair of logs opened on reconnecting would make four names here.
  EXPECT_EQ(files, (std::vector<std::string>{".csv", ".log"}));
  const std::vector<std::string> records = csv_records(run.work_dir());
  ASSERT_GE(records.size(), 2u);
  EXPECT_NE(records.front().find("+1.1111"), std::string::npos);
  EXPECT_NE(records.back().find("+2.2222"), std::string::npos);
}

TEST(NetworkMeter, AServerThatNeverAnswersGetsTenQuestionsThenTheRedScreen) {
  const int port_number = free_local_port();
  const int held = hold_port(port_number);  // accepts (in the kernel) and never answers
  ASSERT_GE(held, 0);
  const std::string port = url("socket", port_number);
  ProgramRun run(program({port}));
  ASSERT_NE(run.wait_for_window(), 0u);
  // The window is drawn as the dots come: one per question.
  const std::string connecting = "Connecting on port " + port + " ";
  // The column after the text, which is 20 characters plus the port. A URL of 24 characters gives
  // 44: the text starts at 57 - 44 - 9 = column 4 and the dots at 48, which leaves 48 to 57 for
  // ten of them.
  const int first_dot = std::min(15, kColumns - static_cast<int>(connecting.size()) - 9) +
                        static_cast<int>(connecting.size());
  int most_dots = 0;
  // Looks until the red screen comes and keeps the highest count seen, since a single capture may
  // show the row before all dots are drawn. The result is not needed: the count is checked next.
  wait_until(
      [&] {
        const Capture picture = run.x().capture_on_top(run.wait_for_window(milliseconds(0)));
        // An empty capture means look again, and its pixels are not read; a red one ends the wait.
        if (picture.width == 0 || picture.at(2, 2) == kRed) return picture.width != 0;
        int dots = 0;
        for (int column = first_dot; column <= kColumns; ++column)
          dots += yellow_cell(picture, 5, column);
        most_dots = std::max(most_dots, dots);
        return false;
      },
      [] {}, seconds(10));
  EXPECT_EQ(most_dots, 10);
  expect_red_screen_with_reason(run, port, "connected, but no Fluke answered",
                                "network_meter_silent");
  ::close(held);
}

TEST(NetworkMeter, ARefusedConnectionOrAnUnknownHostGivesTheRedScreenWithTheReason) {
  struct Case {
    std::string port;
    std::string reason;
  };
  // A port that was just free has no listener, so the loopback interface refuses the connection at
  // once.
  const int nobody = free_local_port();
  // The three cases fail at different stages: connecting, looking up the name (names under
  // .invalid are reserved and never exist), and reading the URL.
  const Case cases[] = {
      {url("socket", nobody), "connection refused (127.0.0.1)"},
      {"rfc2217://no-such-meter.invalid:3001", "no-such-meter.invalid: no such host"},
      {"socket://127.0.0.1", "no port: the form is socket://HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    ProgramRun run(program({c.port}));
    ASSERT_NE(run.wait_for_window(), 0u);
    expect_red_screen_with_reason(run, c.port, c.reason, "network_meter_refused");
  }
}

// A Telnet server of the test's own in front of a scripted meter: it declines BINARY
// (so NUL is a filler the client drops), answers the port settings, and puts Telnet
// commands, option requests and NULs inside every line it sends.
class MessyTelnetMeter {
 public:
  // Binds to port 0, so the kernel picks a free port, which getsockname then reads back. If a step
  // fails, port_ stays 0 and no thread starts; the test checks for that. The socket already
  // listens when the constructor returns, so the program can connect right away.
  MessyTelnetMeter() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 1) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~MessyTelnetMeter() {
    // The order matters: the flag ends the loops in serve() and wait_for(), which look at it about
    // every 50 ms, and the listener is closed only after the thread that polls it has ended.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

  // What the client sent, Telnet and all.
  std::string received() const {
    // Returns a copy made under the lock, because the server thread may be appending at the same
    // time.
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  // Builds the string byte by byte, so a 0 among the bytes is kept, where a plain string literal
  // would end at it.
  static std::string cmd(std::initializer_list<int> bytes) {
    std::string text;
    for (int byte : bytes) text.push_back(static_cast<char>(byte));
    return text;
  }

  // Reads what comes until the text has been seen (or the test ends).
  bool wait_for(int fd, const std::string& text) {
    while (!stop_) {
      {
        // The search covers all bytes since the last match, so a text split over two reads is
        // still found, and one request is not matched twice. The lock is let go before the poll,
        // so received() does not have to wait for it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (received_.find(text, seen_) != std::string::npos) {
          seen_ = received_.find(text, seen_) + text.size();
          return true;
        }
      }
      pollfd watch{fd, POLLIN, 0};
      // On a timeout the loop goes round again and looks at stop_.
      if (::poll(&watch, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      // The client has closed the connection or the read failed, so the text can no longer come.
      if (got <= 0) return false;
      std::lock_guard<std::mutex> lock(mutex_);
      received_.append(buffer, static_cast<size_t>(got));
    }
    return false;
  }

  // Serves one client and follows a fixed script: each wait_for holds back the next answer until
  // the client has sent the request it belongs to.
  void serve() {
    pollfd watch{listener_, POLLIN, 0};
    while (!stop_ && ::poll(&watch, 1, 50) <= 0) {
    }
    if (stop_) return;
    const int fd = ::accept(listener_, nullptr, nullptr);
    // MSG_NOSIGNAL turns a write to a client that has left into an error; without it SIGPIPE would
    // end the whole test process.
    auto send = [&](const std::string& bytes) {
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    };
    const int IAC = 255, SB = 250, SE = 240, WILL = 251, WONT = 252, DO = 253, DONT = 254,
              NOP = 241;
    // No BINARY either way; the COM port option, and a request for ECHO.
    send(cmd({IAC, WONT, 0, IAC, DONT, 0, IAC, WILL, 1, IAC, DO, 44}));
    // Command 4 sets the stop bits, the last of the four line settings. Each answer carries the
    // request's number plus 100: 101 with 0x00002580 is 9600 baud, 102 with 8 is eight data bits.
    if (wait_for(fd, cmd({IAC, SB, 44, 4}))) {
      // The four settings answered as asked, then the three controls.
      send(cmd({IAC, SB,  44,  101, 0,   0,   0x25, 0x80, IAC, SE,  IAC, SB,  44,
                102, 8,   IAC, SE,  IAC, SB,  44,   103,  1,   IAC, SE,  IAC, SB,
                44,  104, 1,   IAC, SE,  IAC, SB,   44,   105, 1,   IAC, SE,  IAC,
                SB,  44,  105, 8,   IAC, SE,  IAC,  SB,   44,  105, 11,  IAC, SE}));
    }
    // Given a length, because a string made from the literal "\0" would be empty.
    const std::string nul(1, '\0');
    if (wait_for(fd, "*IDN?\r\n")) {
      send("FLUKE, 45," + cmd({IAC, NOP}) + " 0, 1.6" + nul + " D1.6\r\n" + cmd({IAC, DO, 99}) +
           "=>\r\n");
    }
    if (wait_for(fd, "FORMAT 2\r\n")) {
      // Once Telnet and NULs are taken out, the three lines are "+1.2345E+0 VDC", "-0.0012E+0 ADC"
      // and "+10.000E+3 OHMS". The sequences split numbers and units, so a byte let through would
      // spoil a reading.
      send("=>\r\n+1.2" + cmd({IAC, SB, 44, 107, 0x30, IAC, SE}) + "345E+0 V" + nul + "DC\r\n");
      send("-0.0" + cmd({IAC, WILL, 3}) + "012E+0" + nul + " ADC" + cmd({IAC, 249}) + "\r\n");
      send("+10.00" + cmd({IAC, SB, 44, 106, 0x60, IAC, SE, IAC, WILL, 0}) + "0E+3 OHMS\r\n" + nul);
    }
    // Waits for a text the client does not send, which keeps the connection open and goes on
    // recording until the client leaves or the test ends.
    while (!stop_ && wait_for(fd, "\xff\xff never")) {
    }
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  // Set by the test's thread and read by the server thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards received_ and seen_; mutable so that the const received() can lock it.
  mutable std::mutex mutex_;
  std::string received_;
  // Where the next search in received_ starts: just past the last text found.
  size_t seen_ = 0;
};

TEST(NetworkMeter, TelnetCommandsNulsAndOptionRequestsInsideLinesNeverReachTheReadings) {
  MessyTelnetMeter meter;
  ASSERT_NE(meter.port(), 0);
  const std::string port = url("rfc2217", meter.port());
  ProgramRun run(program({port}));
  // This is the last of the three lines, so once the title shows it the first two have been read
  // as well.
  ASSERT_TRUE(wait_for_exact_title(run, fixed_title(port) + " | +10.000k\xEA"))
      << run.title() << run.error_output();
  run.key("Escape");
  EXPECT_EQ(run.wait_exit(), 0);
  const std::vector<std::string> records = csv_records(run.work_dir());
  // A line broken in two, or one lost to a stray byte, would change this count.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NE(records[0].find("+1.2345"), std::string::npos) << records[0];
  EXPECT_NE(records[1].find("-0.0012"), std::string::npos) << records[1];
  EXPECT_NE(records[2].find("+10.000"), std::string::npos) << records[2];
  // The server's offer to echo and its request for option 99 were declined.
  const std::string sent = meter.received();
  // The bytes are IAC (255), DONT (254) or WONT (252), and the option: 1 is ECHO, and 0x63 is 99.
  EXPECT_NE(sent.find("\xff\xfe\x01"), std::string::npos) << "DONT ECHO";
  EXPECT_NE(sent.find("\xff\xfc\x63"), std::string::npos) << "WONT 99";
}

}  // namespace
}  // namespace dialwise::testing
