// Lines to and from the meter: commands go out byte by byte with CR LF, reply lines
// are collected without waiting up to their CR, and CONNECT opens the port, finds a
// Fluke meter with "*IDN?" and switches it to its reading format.
#include "meter/serial_line.h"

#include "core/base/app_state.h"
#include "core/base/program_state.h"
#include "core/identity/error_report.h"
#include "platform/services.h"

namespace dialwise::SER {
namespace {

constexpr unsigned char kCR = 13;
constexpr unsigned char kLF = 10;

constexpr int16_t kIdentifyAttempts = 10;
constexpr double kReplyWaitSeconds = 0.1;
// A Fluke meter's identification begins with exactly these seven bytes.
const std::string kFlukeReply = "FLUKE, ";
// APP.IDENT starts at the space after the comma (the sixth byte, counted from 0).
constexpr size_t kIdentStart = 6;

// The reply line being assembled: never a CR or an LF, at most kMaxLineBytes bytes.
std::string RECEIVEDBYTES;
const StateReset g_reset([] { RECEIVEDBYTES.clear(); });

// Disarms the identification trap however CONNECT is left (the screen may end the
// program while we wait for the meter).
struct ErrorTrapScope {
  ErrorTrapScope() { arm_error_trap(); }
  ~ErrorTrapScope() { disarm_error_trap(); }
  ErrorTrapScope(const ErrorTrapScope&) = delete;
  ErrorTrapScope& operator=(const ErrorTrapScope&) = delete;
};

// Discards whatever was waiting before we asked anything, without RECEIVE, so old
// bytes never turn into reply lines. A read that fails ends the drain: a port that
// keeps reporting bytes it cannot deliver must not hold the start-up forever.
void drain_old_input(platform::SerialPort& port) {
  while (port.pending() > 0) {
    unsigned char byte = 0;
    const int error = port.read_byte(byte);
    if (error != 0) {
      raise_error(error, "Reading from the meter port");
      return;
    }
  }
}

// Asks "*IDN?" up to ten times, 100 ms apart; the reply line that begins with
// "FLUKE, ", or empty when none came.
std::string ask_identification(ConnectProgress& out) {
  for (int16_t attempts = kIdentifyAttempts; attempts > 0; --attempts) {
    out.print(".", false);
    SEND("*IDN?");
    out.pause(kReplyWaitSeconds);
    // Lines before the answer (old readings, prompts) are skipped; an empty line
    // ends this attempt, and the answer is looked for again after the next query.
    for (std::string reply = RECEIVE(); !reply.empty(); reply = RECEIVE()) {
      if (is_identification(reply)) return reply;
    }
  }
  return {};
}

}  // namespace

bool is_identification(const std::string& reply) { return reply.starts_with(kFlukeReply); }

std::string identification(const std::string& reply) {
  std::string ident;
  for (size_t i = kIdentStart; i < reply.size(); ++i) {
    if (static_cast<unsigned char>(reply[i]) < 32) break;
    ident.push_back(reply[i]);
  }
  return ident;
}

void discard_partial_line() { RECEIVEDBYTES.clear(); }

void discard_waiting_input() { drain_old_input(platform::serial_port()); }

void SEND(const std::string& command) {
  const std::string text = command + CRLF;
  auto& port = platform::serial_port();
  for (const char byte : text) {
    const int error = port.write_byte(static_cast<unsigned char>(byte));
    // A byte the driver refused is reported (or trapped) and the next one still goes.
    if (error != 0) raise_error(error, "Sending " + command + " to the meter");
  }
}

std::string RECEIVE() {
  auto& port = platform::serial_port();
  while (port.pending() > 0) {
    unsigned char byte = 0;
    const int error = port.read_byte(byte);
    if (error != 0) {
      // The partial line stays; the next call tries again.
      raise_error(error, "Reading from the meter port");
      return {};
    }
    if (byte == kCR) {
      std::string line;
      line.swap(RECEIVEDBYTES);
      return line;
    }
    if (byte == kLF) continue;
    // A device that never sends CR must not grow the line without end.
    if (RECEIVEDBYTES.size() < kMaxLineBytes) RECEIVEDBYTES.push_back(static_cast<char>(byte));
  }
  return {};
}

int16_t CONNECT(const std::string& port_name, ConnectProgress& out) {
  ErrorTrapScope trap;
  auto& port = platform::serial_port();

  out.print("Connecting on port ", false);
  out.print(port_name, false);
  out.print(" ", false);

  APP.ERRCODE = 0;
  const int open_error = port.open(port_name);
  if (open_error != 0) {
    raise_error(open_error, "Opening port " + port_name);
    out.open_failed(open_error);
  }

  if (APP.ERRCODE == 0) {
    drain_old_input(port);
    const std::string reply = ask_identification(out);
    if (!reply.empty()) {
      APP.IDENT = identification(reply);
      SEND("FORMAT 2");
      disarm_error_trap();
      out.print("", true);
      return kTrue;
    }
  }

  out.print("", true);
  port.close();
  disarm_error_trap();
  return kFalse;
}

}  // namespace dialwise::SER
