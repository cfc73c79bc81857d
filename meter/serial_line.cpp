// Lines to and from the meter: commands go out with CR LF; what comes back is read a
// block at a time (one read of whatever waits), cut into lines at each CR and kept
// with the moment of that read until taken; CONNECT opens the port with the meter
// kind's settings (waiting, with the window served, for a wire that comes up in its own
// time) and runs the identification dialogue, printing its progress.
#include "meter/serial_line.h"

#include <deque>
#include <vector>

#include "base/app_state.h"
#include "base/program_state.h"
#include "identity/error_report.h"
#include "meter/identification.h"
#include "meter/link.h"
#include "meter/link_capture.h"
#include "platform/services.h"

namespace dialwise::SER {
namespace {

// The reply line being assembled: never a CR or an LF, at most kMaxLineBytes bytes.
std::string RECEIVEDBYTES;
// Lines complete but not taken yet, oldest first.
std::deque<ReceivedLine> g_complete;
LineEnd g_line_end = LineEnd::cr;
bool g_after_cr = false;  // the last byte framed was a CR (LF framing)
const StateReset g_reset([] {
  RECEIVEDBYTES.clear();
  g_complete.clear();
  g_line_end = LineEnd::cr;
  g_after_cr = false;
});

// How often CONNECT looks at a wire that is coming up.
constexpr double kOpeningLookS = 0.01;

// One read of the wire into `block`; a refused read is reported (or trapped).
bool read_block(std::string& block) {
  const size_t before = block.size();
  const int error = meter_wire().read_available(block);
  capture_link_bytes(CaptureDirection::kFromMeter, std::string_view(block).substr(before));
  if (error != 0) raise_error(error, "Reading from the meter port");
  return error == 0;
}

}  // namespace

void discard_partial_line() {
  RECEIVEDBYTES.clear();
  g_complete.clear();
  g_after_cr = false;
}

void set_line_end(LineEnd end) { g_line_end = end; }

void SEND_BYTES(const std::string& bytes) {
  capture_link_bytes(CaptureDirection::kToMeter, bytes);
  meter_wire().write(bytes, [&](int error) { raise_error(error, "Sending to the meter"); });
}

// Whatever waited before we asked anything is read and dropped, without RECEIVE, so
// old bytes never turn into reply lines. A read that fails ends the drain: a port that
// keeps reporting bytes it cannot deliver must not hold the start-up forever.
void discard_waiting_input() {
  for (std::string block; read_block(block) && !block.empty(); block.clear()) {
  }
}

void SEND(const std::string& command) {
  // A byte the wire refused is reported (or trapped) and the next one still goes.
  capture_link_bytes(CaptureDirection::kToMeter, command + CRLF);
  meter_wire().write(command + CRLF, [&](int error) {
    raise_error(error, "Sending " + command + " to the meter");
  });
}

bool read_waiting() {
  std::string block;
  if (!read_block(block) || block.empty()) return false;
  // The block's last byte became ours now: every line it completes arrived now.
  platform::Clock& clock = platform::clock();
  const int64_t arrived_ms = clock.monotonic_ms();
  const WallTime arrived_wall = clock.wall_time();
  std::vector<std::string> lines;
  if (g_line_end == LineEnd::cr) {
    frame_lines(RECEIVEDBYTES, block, lines);
  } else {
    frame_lf_lines(RECEIVEDBYTES, g_after_cr, block, lines);
  }
  for (std::string& line : lines) g_complete.push_back({std::move(line), arrived_ms, arrived_wall});
  return true;
}

bool take_line(ReceivedLine& line) {
  if (g_complete.empty()) return false;
  line = std::move(g_complete.front());
  g_complete.pop_front();
  return true;
}

bool lines_waiting() { return !g_complete.empty(); }

std::string RECEIVE() {
  if (g_complete.empty()) read_waiting();
  ReceivedLine line;
  if (!take_line(line)) return {};
  return std::move(line.bytes);
}

int16_t CONNECT(const std::string& port_name, ConnectProgress& out, const MeterKind& kind) {
  const MeterKind* const kinds[] = {&kind};
  return CONNECT_ANY(port_name, out, kinds, kind.line);
}

int16_t CONNECT_ANY(const std::string& port_name, ConnectProgress& out,
                    std::span<const MeterKind* const> kinds, const platform::LineSettings& line) {
  ErrorTrapScope trap;
  set_line_end(kinds.size() == 1 ? kinds.front()->line_end : LineEnd::cr_or_lf);

  out.print("Connecting on port ", false);
  out.print(port_name, false);
  out.print(" ", false);

  APP.ERRCODE = 0;
  const int open_error = open_meter_link(port_name, line);
  if (open_error != 0) {
    raise_error(open_error, "Opening port " + port_name);
    out.open_failed(open_error);
  }

  platform::Clock& clock = platform::clock();
  // A wire that comes up in its own time (a network server) is waited for with the
  // window served; its failure is the failed open, with the reason in failure().
  for (Link::Readiness readiness = Link::Readiness::kOpening;
       APP.ERRCODE == 0 && readiness != Link::Readiness::kReady;) {
    readiness = meter_wire().advance(clock.monotonic_ms());
    if (readiness == Link::Readiness::kFailed) {
      raise_error(kDeviceUnavailable, "Opening port " + port_name);
      out.open_failed(kDeviceUnavailable);
    } else if (readiness == Link::Readiness::kOpening) {
      out.pause(kOpeningLookS);
    }
  }

  if (APP.ERRCODE == 0) {
    discard_waiting_input();
    Identification dialogue(kinds, clock.monotonic_ms(), [&] { out.print(".", false); });
    for (;;) {
      const Identification::Outcome outcome = dialogue.step(clock.monotonic_ms());
      if (outcome == Identification::Outcome::identified) {
        APP.IDENT = dialogue.ident();
        set_program_meter_kind(dialogue.kind());
        set_program_meter_line(line);
        set_line_end(dialogue.kind().line_end);
        disarm_error_trap();
        out.print("", true);
        return kTrue;
      }
      if (outcome == Identification::Outcome::failed) {
        out.not_identified(dialogue.other_reply());
        break;
      }
      // The meter answers in its own time: the window stays served meanwhile.
      out.pause(static_cast<double>(dialogue.next_due_ms() - clock.monotonic_ms()) / 1000.0);
    }
  }

  out.print("", true);
  meter_wire().close();
  discard_partial_line();
  disarm_error_trap();
  return kFalse;
}

}  // namespace dialwise::SER
