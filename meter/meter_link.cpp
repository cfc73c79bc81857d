// Following the meter through a hang-up. The reconnection asks exactly as the
// connection at start does (ten "*IDN?", 100 ms apart, then "FORMAT 2"), but as a
// few states stepped once per pass of the main loop instead of one waiting routine.
// Its port errors are caught like those of the first connection: they only mean the
// meter is not back yet.
#include "meter/meter_link.h"

#include "core/base/app_state.h"
#include "core/base/program_state.h"
#include "core/identity/error_report.h"
#include "meter/serial_line.h"
#include "platform/services.h"

namespace dialwise {
namespace {

constexpr int64_t kRetryMs = 2000;        // between two openings of the port
constexpr int64_t kAnswerWaitMs = 100;    // between two questions
constexpr int kQuestionsPerOpening = 10;

MeterLink g_link;
const StateReset g_reset([] { g_link = MeterLink(); });

// Errors of the port during reconnection are caught as in CONNECT, however the step ends.
struct CaughtErrors {
  CaughtErrors() { arm_error_trap(); }
  ~CaughtErrors() { disarm_error_trap(); }
  CaughtErrors(const CaughtErrors&) = delete;
  CaughtErrors& operator=(const CaughtErrors&) = delete;
};

}  // namespace

void MeterLink::lose(int64_t now_ms) {
  platform::serial_port().close();
  SER::discard_partial_line();
  state_ = State::waiting;
  next_try_ms_ = now_ms + kRetryMs;
}

void MeterLink::try_open(int64_t now_ms) {
  if (now_ms < next_try_ms_) return;
  CaughtErrors caught;
  if (platform::serial_port().open(APP.PORT) != 0) {
    next_try_ms_ = now_ms + kRetryMs;  // not there yet
    return;
  }
  SER::discard_waiting_input();
  SER::discard_partial_line();
  state_ = State::asking;
  attempts_left_ = kQuestionsPerOpening;
  ask(now_ms);
}

void MeterLink::ask(int64_t now_ms) {
  SER::SEND("*IDN?");
  asked_at_ms_ = now_ms;
  --attempts_left_;
}

void MeterLink::listen_for_answer(int64_t now_ms) {
  CaughtErrors caught;
  for (std::string reply = SER::RECEIVE(); !reply.empty(); reply = SER::RECEIVE()) {
    if (!SER::is_identification(reply)) continue;  // leftovers and prompts
    APP.IDENT = SER::identification(reply);
    SER::SEND("FORMAT 2");
    state_ = State::up;
    reconnected_ = true;
    return;
  }
  if (platform::serial_port().hung_up()) {
    lose(now_ms);
  } else if (now_ms - asked_at_ms_ >= kAnswerWaitMs) {
    if (attempts_left_ > 0) {
      ask(now_ms);
    } else {
      lose(now_ms);  // something answers on the port, but not a meter: try again later
    }
  }
}

std::string MeterLink::receive(int64_t now_ms) {
  switch (state_) {
    case State::up: {
      std::string line = SER::RECEIVE();
      // Bytes that arrived before the hang-up are still taken, one line per pass.
      if (line.empty() && platform::serial_port().hung_up()) lose(now_ms);
      return line;
    }
    case State::waiting:
      try_open(now_ms);
      return {};
    case State::asking:
      listen_for_answer(now_ms);
      return {};
  }
  return {};
}

bool MeterLink::take_reconnected() {
  const bool back = reconnected_;
  reconnected_ = false;
  return back;
}

MeterLink& meter_link() { return g_link; }

}  // namespace dialwise
