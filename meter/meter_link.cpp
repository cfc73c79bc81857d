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
#include "meter/scpi_identity.h"
#include "meter/serial_line.h"

namespace dialwise {
namespace {

MeterLink g_link;
ScpiChoice g_scpi_choice;
const StateReset g_reset([] {
  g_link = MeterLink();
  g_scpi_choice = ScpiChoice();
});

}  // namespace

ScpiChoice& scpi_choice() { return g_scpi_choice; }

const scpi::ScpiModel& scpi_model_for(std::string_view identification) {
  if (g_scpi_choice.model != nullptr) return *g_scpi_choice.model;
  const std::optional<scpi::Identity> identity = scpi::parse_identity(identification);
  return identity ? scpi::match_model(*identity) : scpi::generic_model();
}

MeterLink::MeterLink(const MeterKind& kind) : kind_(&kind) {}

void MeterLink::lose(int64_t now_ms) {
  meter_wire().close();
  SER::discard_partial_line();
  dialogue_.reset();
  poller_.reset();
  state_ = State::waiting;
  next_try_ms_ = now_ms + kReconnectMs;
}

void MeterLink::try_open(int64_t now_ms) {
  if (now_ms < next_try_ms_) return;
  {
    ErrorTrapScope trap;  // the port's errors are caught as in CONNECT
    if (open_meter_link(APP.PORT, kind_ != nullptr ? kind_->line : program_meter_line()) != 0) {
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
  SER::set_line_end(kind().line_end);
  dialogue_.emplace(kind(), now_ms);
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

// Every complete line waiting: one with a control byte is noise; the rest go to
// `decode`, and what it makes a reading takes the line's arrival and the next
// sequence number.
void MeterLink::take_lines(
    const std::function<std::optional<Reading>(const std::string&, int64_t)>& decode,
    std::vector<Reading>& readings) {
  for (SER::ReceivedLine line; SER::take_line(line);) {
    if (holds_control_bytes(line.bytes)) {
      ++noise_lines_;
      continue;
    }
    std::optional<Reading> reading = decode(line.bytes, line.arrived_ms);
    if (!reading) continue;
    reading->arrived_ms = line.arrived_ms;
    reading->arrived_wall = line.arrived_wall;
    reading->sequence = ++sequence_;
    readings.push_back(std::move(*reading));
  }
}

std::vector<Reading> MeterLink::take_readings(int64_t now_ms) {
  std::vector<Reading> readings;
  switch (state_) {
    case State::up: {
      const bool bytes_came = SER::read_waiting();
      if (kind().scpi_dialogue) {
        follow_scpi(now_ms, readings, bytes_came);
        break;
      }
      // Prompts, error texts and garbage decode to nothing: nothing changes.
      take_lines([this](const std::string& bytes, int64_t) { return kind().decode(bytes); },
                 readings);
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

// A SCPI meter: its lines answer the poller, which says what to send next. One that
// stops answering on a line that stays open is reconnected as one that hung up.
void MeterLink::follow_scpi(int64_t now_ms, std::vector<Reading>& readings, bool bytes_came) {
  if (!poller_) {
    poller_.emplace(scpi_model_for(APP.IDENT), now_ms, g_scpi_choice.rate);
  }
  take_lines([this](const std::string& bytes,
                    int64_t arrived_ms) { return poller_->take_line(bytes, arrived_ms); },
             readings);
  if (!bytes_came && meter_wire().hung_up()) {
    lose(now_ms);
    return;
  }
  {
    ErrorTrapScope trap;  // the port's errors are caught as in CONNECT
    poller_->step(now_ms, [](const std::string& bytes) { SER::SEND_BYTES(bytes); });
  }
  if (poller_->missed_in_a_row() >= kMissedBeforeReconnect) lose(now_ms);
}

void MeterLink::give_back_panel() {
  if (state_ != State::up || !kind().scpi_dialogue) return;
  const scpi::ScpiModel& model = poller_ ? poller_->model() : scpi_model_for(APP.IDENT);
  ErrorTrapScope trap;  // a port that has gone has nothing to give back
  for (const scpi::Step& step : scpi::closing_steps(model)) SER::SEND_BYTES(step.bytes);
}

void MeterLink::poll_if_due(int64_t now_ms) {
  if (kind().delivery != Delivery::polled || now_ms < next_poll_ms_) return;
  // The answer is a reading line like any other; a refused byte only costs a reading.
  ErrorTrapScope trap;  // the port's errors are caught as in CONNECT
  SER::SEND(std::string(kind().poll_command));
  next_poll_ms_ = now_ms + std::max<int64_t>(kind().poll_interval_ms, 1);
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
      if (kind().scpi_dialogue) {
        set.due_at(poller_ ? poller_->next_due_ms() : now_ms);
      } else if (kind().delivery == Delivery::polled) {
        set.due_at(next_poll_ms_);
      }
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
