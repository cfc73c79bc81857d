// Following the meter: readings while the port is up, and through a hang-up a new
// opening every 2 seconds (a network wire stepped until it is up or fails) with the
// same identification dialogue as at the start (ten questions, 100 ms apart, then the
// set-up commands), stepped as the main loop wakes instead of waited for. Port errors meanwhile are
// caught like those of the first connection: they only mean the meter is not back yet.
#include "meter/meter_link.h"

#include <algorithm>

#include "base/app_state.h"
#include "base/program_state.h"
#include "identity/error_report.h"
#include "meter/decoding.h"
#include "meter/link.h"
#include "meter/serial_line.h"

namespace dialwise {
namespace {

MeterLink g_link;
const StateReset g_reset([] { g_link = MeterLink(); });

}  // namespace

MeterLink::MeterLink(const MeterKind& kind) : kind_(&kind) {}

void MeterLink::lose(int64_t now_ms) {
  meter_wire().close();
  SER::discard_partial_line();
  dialogue_.reset();
  state_ = State::waiting;
  next_try_ms_ = now_ms + kReconnectMs;
}

void MeterLink::try_open(int64_t now_ms) {
  if (now_ms < next_try_ms_) return;
  {
    ErrorTrapScope trap;  // the port's errors are caught as in CONNECT
    if (open_meter_link(APP.PORT, kind_->line) != 0) {
      next_try_ms_ = now_ms + kReconnectMs;  // not there yet
      return;
    }
  }
  state_ = State::opening;
  follow_opening(now_ms);
}

// A wire that comes up in its own time (a network server) is stepped until it carries
// the meter's bytes; a failure there is one more try that found no meter.
void MeterLink::follow_opening(int64_t now_ms) {
  switch (meter_wire().advance(now_ms)) {
    case Link::Readiness::kOpening:
      return;
    case Link::Readiness::kFailed:
      meter_wire().close();
      state_ = State::waiting;
      next_try_ms_ = now_ms + kReconnectMs;
      return;
    case Link::Readiness::kReady:
      break;
  }
  {
    ErrorTrapScope trap;  // the port's errors are caught as in CONNECT
    SER::discard_waiting_input();
    SER::discard_partial_line();
  }
  state_ = State::asking;
  dialogue_.emplace(*kind_, now_ms);
  follow_dialogue(now_ms);
}

void MeterLink::follow_dialogue(int64_t now_ms) {
  ErrorTrapScope trap;  // the port's errors are caught as in CONNECT
  switch (dialogue_->step(now_ms)) {
    case Identification::Outcome::identified:
      APP.IDENT = dialogue_->ident();
      dialogue_.reset();
      state_ = State::up;
      reconnected_ = true;
      next_poll_ms_ = now_ms;
      return;
    case Identification::Outcome::failed:
      lose(now_ms);  // something answers on the port, but not a meter: try again later
      return;
    case Identification::Outcome::asking:
      if (meter_wire().hung_up()) lose(now_ms);
      return;
  }
}

std::vector<Reading> MeterLink::take_readings(int64_t now_ms) {
  std::vector<Reading> readings;
  switch (state_) {
    case State::up: {
      const bool bytes_came = SER::read_waiting();
      for (SER::ReceivedLine line; SER::take_line(line);) {
        if (holds_control_bytes(line.bytes)) {
          ++noise_lines_;
          continue;
        }
        std::optional<Reading> reading = kind_->decode(line.bytes);
        if (!reading) continue;  // prompts, error texts, garbage: nothing changes
        reading->arrived_ms = line.arrived_ms;
        reading->arrived_wall = line.arrived_wall;
        reading->sequence = ++sequence_;
        readings.push_back(std::move(*reading));
      }
      // What came before a hang-up is taken first; a read that brings nothing asks.
      if (!bytes_came && meter_wire().hung_up()) {
        lose(now_ms);
      } else {
        poll_if_due(now_ms);
      }
      break;
    }
    case State::waiting:
      try_open(now_ms);
      break;
    case State::opening:
      follow_opening(now_ms);
      break;
    case State::asking:
      follow_dialogue(now_ms);
      break;
  }
  return readings;
}

void MeterLink::poll_if_due(int64_t now_ms) {
  if (kind_->delivery != Delivery::polled || now_ms < next_poll_ms_) return;
  // The answer is a reading line like any other; a refused byte only costs a reading.
  ErrorTrapScope trap;  // the port's errors are caught as in CONNECT
  SER::SEND(std::string(kind_->poll_command));
  next_poll_ms_ = now_ms + std::max<int64_t>(kind_->poll_interval_ms, 1);
}

void MeterLink::add_waits(platform::WaitSet& set, int64_t now_ms) {
  switch (state_) {
    case State::waiting:
      set.due_at(next_try_ms_);
      return;
    case State::opening:
      break;
    case State::asking:
      set.due_at(dialogue_->next_due_ms());
      break;
    case State::up:
      if (kind_->delivery == Delivery::polled) set.due_at(next_poll_ms_);
      // Lines read with the meter's answer to its identification are taken at once.
      if (SER::lines_waiting()) set.due_at(now_ms);
      break;
  }
  meter_wire().add_waits(set, now_ms);
}

bool MeterLink::take_reconnected() {
  const bool back = reconnected_;
  reconnected_ = false;
  return back;
}

MeterLink& meter_link() { return g_link; }

}  // namespace dialwise
