// The simulator's SCPI models spoken to as the program will speak to them: over a real
// pseudo-terminal and over a real TCP socket on 127.0.0.1, with the program's own
// dialogue steps, model table and reply parsers. The simulator is written from the
// manuals apart from the program's table, so a fact that one of them has wrong shows
// here as a reply the other does not take.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

#include "meter/scpi_dialogue.h"
#include "meter/scpi_models.h"
#include "meter/scpi_reading.h"
#include "tests/support/meter_sim.h"

namespace dialwise {

// Texts in failure messages, not their bytes.
// The three texts a display shows, compared as one.
struct ShownTexts {
  std::string value;
  std::string unit;
  std::string mode;
  bool operator==(const ShownTexts&) const = default;
};
void PrintTo(const ShownTexts& texts, std::ostream* out) {
  *out << "{\"" << texts.value << "\", \"" << texts.unit << "\", \"" << texts.mode << "\"}";
}

namespace scpi {
namespace {

using testing::MeterSim;

ShownTexts shown_texts(const ScpiDisplay& display) {
  const DisplayReading shown = to_display_reading(display);
  return {shown.text, shown.unit, shown.mode};
}

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The program's end of the line: the simulator's terminal, or a socket to its port.
class Line {
 public:
  explicit Line(const std::string& where) {
    const std::string tcp = "socket://127.0.0.1:";
    if (where.compare(0, tcp.size(), tcp) == 0) {
      fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(std::stoi(where.substr(tcp.size()))));
      if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) close_line();
    } else {
      fd_ = ::open(where.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      termios settings{};
      if (fd_ >= 0 && tcgetattr(fd_, &settings) == 0) {
        cfmakeraw(&settings);  // the bytes as sent, no echo
        tcsetattr(fd_, TCSANOW, &settings);
      }
    }
  }
  ~Line() { close_line(); }
  bool open() const { return fd_ >= 0; }

  void send(const std::string& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // The next line without its line end; none when none ends within the time, or when
  // the other end has gone (then ended() is true).
  std::optional<std::string> line(int timeout_ms) {
    const int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
      if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return line;
      }
      const int64_t left = deadline - now_ms();
      pollfd ready{fd_, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char bytes[512];
      const ssize_t got = read(fd_, bytes, sizeof bytes);
      if (got <= 0) {
        ended_ = true;
        return std::nullopt;
      }
      pieces_ += 1;
      buffer_.append(bytes, static_cast<size_t>(got));
    }
  }
  bool ended() const { return ended_; }
  // How many reads the bytes came in.
  int pieces() const { return pieces_; }

 private:
  void close_line() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  std::string buffer_;
  bool ended_ = false;
  int pieces_ = 0;
};

// One step of the program's dialogue: its reply when it awaits one, passing over the
// lines that are the model's chatter; "" for a step without a reply.
std::optional<std::string> run_step(Line& line, const ScpiModel& model, const Step& step) {
  line.send(step.bytes);
  if (!step.reply) {
    std::this_thread::sleep_for(std::chrono::milliseconds(step.pause_after_ms));
    return std::string();
  }
  const std::string command = step.bytes.substr(0, step.bytes.find_first_of("\r\n"));
  // A loaded machine gets a second beyond the model's own time-out.
  const int64_t deadline = now_ms() + step.timeout_ms + 1000;
  while (now_ms() < deadline) {
    std::optional<std::string> got = line.line(static_cast<int>(deadline - now_ms()));
    if (!got) return std::nullopt;
    if (line_role(model, *got, command) == LineRole::kReply) return got;
  }
  return std::nullopt;
}

// What the program would learn: the function (with the Owon's range text) and how a
// reading shows.
struct Seen {
  FunctionReply function;
  ScpiDisplay display;
};

Seen ask_function_and_reading(Line& line, const ScpiModel& model) {
  Seen seen;
  const std::vector<Step> function = function_steps(model);
  for (size_t i = 0; i < function.size(); ++i) {
    const std::optional<std::string> reply = run_step(line, model, function[i]);
    EXPECT_TRUE(reply.has_value()) << model.name << ": no reply to " << function[i].bytes;
    if (!reply) return seen;
    if (i == 0) seen.function = parse_function_reply(*reply);
    if (function[i].bytes.rfind(model.range_query, 0) == 0 && !model.range_query.empty()) {
      seen.function.range = parse_range_text(*reply);
    }
  }
  std::optional<std::string> reading;
  for (const Step& step : reading_steps(model, seen.function.function)) {
    reading = run_step(line, model, step);
    EXPECT_TRUE(reading.has_value()) << model.name << ": no reply to " << step.bytes;
    if (!reading) return seen;
  }
  const ReadingReply reply = parse_reading_reply(reading.value_or(""), model.overload);
  EXPECT_NE(reply.kind, ReplyKind::kNotANumber) << model.name << ": " << *reading;
  seen.display = display_reading(reply, {seen.function, model.display_digits});
  return seen;
}

// Asks until what the program sees passes the test (the simulator takes a dial line
// from its standard input a moment after the test writes it), at most two seconds.
template <typename Test>
Seen ask_until(Line& line, const ScpiModel& model, Test passes) {
  const int64_t deadline = now_ms() + 2000;
  Seen seen = ask_function_and_reading(line, model);
  while (!passes(seen) && now_ms() < deadline) seen = ask_function_and_reading(line, model);
  return seen;
}

struct ModelCase {
  std::string sim_model;  // --model of the simulator
  std::string volts;      // -7.65432198 V on the 10 V range, as the program shows it
  std::string current;    // 0.25 A AC on the 1 A range
  std::string current_unit;
};

// The Owon shows four and a half digits; the Keithley says no range, so its
// current shows in mA by the number's own size.
const ModelCase kModels[] = {
    {"34401a", "-7.6543", "+0.2500", "A"},  {"34461a", "-7.6543", "+0.2500", "A"},
    {"sdm3055", "-7.6543", "+0.2500", "A"}, {"xdm1041", "-7.654", "+0.2500", "A"},
    {"2000", "-7.6543", "+250.00", "mA"},   {"8846a", "-7.6543", "+0.2500", "A"},
};

// Each model, on a terminal and on TCP (there with its replies in pieces): identified
// as its row, set up, its function and readings shown; an overload shown as OL; the
// dial turned while it runs.
TEST(ScpiSimulatorModels, TheProgramsDialogueOnTerminalAndTcp) {
  for (const ModelCase& c : kModels) {
    for (const bool tcp : {false, true}) {
      SCOPED_TRACE(c.sim_model + (tcp ? " on TCP" : " on a terminal"));
      std::vector<std::string> options = {"--model", c.sim_model, "--seed", "7", "--stdin"};
      if (tcp) options.insert(options.end(), {"--tcp", "0", "--split"});
      MeterSim sim(options, true);
      ASSERT_FALSE(sim.device().empty());
      sim.feed("VOLT 10 -7.65432198\n");
      Line line(sim.device());
      ASSERT_TRUE(line.open()) << sim.device();

      // Identification picks the row of the same meter; the Fluke 45's path is not it.
      line.send(std::string(kIdentityQuery));
      const std::optional<std::string> idn = line.line(2000);
      ASSERT_TRUE(idn.has_value());
      EXPECT_FALSE(answers_like_fluke45(*idn));
      const std::optional<Identity> identity = parse_identity(*idn);
      ASSERT_TRUE(identity.has_value()) << *idn;
      const ScpiModel& model = match_model(*identity);
      EXPECT_EQ(model.name, c.sim_model) << *idn;
      for (const Step& step : opening_steps(model)) {
        ASSERT_TRUE(run_step(line, model, step));
      }

      Seen seen = ask_until(line, model, [](const Seen& s) {
        return std::fabs(s.display.number.value_or(0) + 7.65432198) < 1e-6;
      });
      EXPECT_EQ(seen.function.function, Function::kVoltDc);
      EXPECT_EQ(shown_texts(seen.display), (ShownTexts{c.volts, "V", "DC"}));
      EXPECT_NEAR(seen.display.number.value_or(0), -7.65432198, 1e-6);  // the Owon sends 7 digits

      // The input overloads: OL with the bare unit.
      sim.feed("OL\n");
      seen = ask_until(line, model, [](const Seen& s) { return s.display.overload; });
      EXPECT_TRUE(seen.display.overload);
      EXPECT_EQ(shown_texts(seen.display), (ShownTexts{"+OL", "V", "DC"}));

      // The user turns the dial to AC current.
      sim.feed("CURR:AC 1 0.25\n");
      seen = ask_until(line, model, [](const Seen& s) {
        return s.function.function == Function::kCurrentAc && !s.display.overload;
      });
      EXPECT_EQ(seen.function.function, Function::kCurrentAc);
      EXPECT_FALSE(seen.display.overload);
      EXPECT_EQ(shown_texts(seen.display), (ShownTexts{c.current, c.current_unit, "AC"}));

      for (const Step& step : closing_steps(model)) {
        ASSERT_TRUE(run_step(line, model, step));
      }
      if (tcp) {
        EXPECT_GT(line.pieces(), 12);  // the replies came in pieces
      }
    }
  }
}

// The quirks the program's table answers: without them the meter stays silent.
TEST(ScpiSimulatorModels, QuirksThatNeedTheTable) {
  {
    // The 34401A answers nothing but *IDN? before SYST:REM, and drops a query that a
    // second command interrupts.
    MeterSim sim({"--model", "34401a"});
    Line line(sim.device());
    ASSERT_TRUE(line.open());
    const ScpiModel& model = *find_model("34401a");
    line.send("READ?\n");
    EXPECT_FALSE(line.line(400).has_value());
    for (const Step& step : opening_steps(model)) {
      ASSERT_TRUE(run_step(line, model, step));
    }
    line.send("*CLS\nCONF?\n");
    EXPECT_EQ(line.line(1000), "\"VOLT +1.000000E+01,+3.000000E-06\"");
    // An unknown query, then READ? still measuring when SYST:ERR? comes.
    line.send("VOLT:AC?\nREAD?\nSYST:ERR?\n");
    const std::optional<std::string> error = line.line(1000);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("-113"), std::string::npos) << *error;
    line.send("SYST:ERR?\n");
    EXPECT_NE(line.line(1000).value_or("").find("-410"), std::string::npos);
  }
  {
    // The Owon: "OK" after commands (sometimes twice), and no reply at all to CONF?.
    MeterSim sim({"--model", "xdm1041"});
    Line line(sim.device());
    const ScpiModel& model = *find_model("xdm1041");
    line.send("SYST:REM\n");
    int acknowledgements = 0;  // one, now and then two
    while (const std::optional<std::string> ok = line.line(400)) {
      EXPECT_EQ(line_role(model, *ok, "SYST:REM"), LineRole::kAcknowledgement) << *ok;
      ++acknowledgements;
    }
    EXPECT_GE(acknowledgements, 1);
    line.send("CONF?\n");
    EXPECT_FALSE(line.line(400).has_value());
    line.send("MEAS2?\n");
    const std::optional<std::string> second = line.line(1000);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(parse_reading_reply(*second, model.overload).kind, ReplyKind::kDisplayOff);
  }
  {
    // The Keithley triggers itself: READ? is refused, :DATA? answers at once.
    MeterSim sim({"--model", "2000"});
    Line line(sim.device());
    line.send(":READ?\n");
    EXPECT_FALSE(line.line(300).has_value());
    line.send(":DATA?\n");
    const std::optional<std::string> data = line.line(1000);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(parse_reading_reply(*data, find_model("2000")->overload).kind, ReplyKind::kNumber);
  }
  {
    // The 8846A in terminal mode: echo, reply and prompt, each told apart.
    MeterSim sim({"--model", "8846a", "--terminal-mode"});
    Line line(sim.device());
    const ScpiModel& model = *find_model("8846a");
    const std::optional<std::string> reply =
        run_step(line, model, reading_steps(model, Function::kVoltDc)[0]);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(parse_reading_reply(*reply, model.overload).kind, ReplyKind::kNumber);
    EXPECT_EQ(line_role(model, line.line(1000).value_or(""), "READ?"), LineRole::kPrompt);
  }
}

// The dial turns on its own; a meter falls silent and answers again; a hang-up ends
// the line on either transport.
TEST(ScpiSimulatorModels, DialSilenceAndHangUp) {
  const ScpiModel& model = *find_model("34461a");
  {
    MeterSim sim({"--model", "34461a", "--tcp", "0", "--dial", "0.3"});
    Line line(sim.device());
    const Function first = ask_function_and_reading(line, model).function.function;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_NE(ask_function_and_reading(line, model).function.function, first);
  }
  {
    // By hand: SIGUSR2 turns it one position.
    MeterSim sim({"--model", "34461a"});
    Line line(sim.device());
    const Function first = ask_function_and_reading(line, model).function.function;
    EXPECT_EQ(ask_function_and_reading(line, model).function.function, first);
    kill(sim.pid(), SIGUSR2);
    const Seen turned =
        ask_until(line, model, [&](const Seen& s) { return s.function.function != first; });
    EXPECT_NE(turned.function.function, first);
  }
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "TCP" : "terminal");
    std::vector<std::string> options = {"--model", "34461a", "--silent-after", "0.5"};
    if (tcp) options.insert(options.end(), {"--tcp", "0"});
    MeterSim sim(options);
    Line line(sim.device());
    EXPECT_TRUE(run_step(line, model, function_steps(model)[0]).has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    line.send("CONF?\n");
    EXPECT_FALSE(line.line(300).has_value());
    EXPECT_FALSE(line.ended());  // silent, not gone
    kill(sim.pid(), SIGUSR1);    // switched on again
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(run_step(line, model, function_steps(model)[0]).has_value());
  }
  for (const bool tcp : {false, true}) {
    SCOPED_TRACE(tcp ? "TCP" : "terminal");
    std::vector<std::string> options = {"--model", "xdm1041", "--hangup-after", "0.3"};
    if (tcp) options.insert(options.end(), {"--tcp", "0"});
    MeterSim sim(options);
    Line line(sim.device());
    EXPECT_FALSE(line.line(2000).has_value());
    EXPECT_TRUE(line.ended());
    EXPECT_TRUE(sim.wait_for_exit(2000));
  }
}

}  // namespace
}  // namespace scpi
}  // namespace dialwise
