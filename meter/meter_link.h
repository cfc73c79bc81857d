// The link to the meter while the program runs: every line that has come decoded into
// a Reading (stamped with its arrival and numbered), and, when the port hangs up (the
// far end went away, an adapter was pulled), a new opening of the same port every 2
// seconds and the identification dialogue until the meter answers again. Each call
// does what is due and never waits; add_waits says what the main loop sleeps on for
// it and when it is next due.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/reading.h"
#include "meter/identification.h"
#include "meter/meter_kind.h"
#include "meter/scpi_poller.h"
#include "platform/waiting.h"

namespace dialwise {

// Between two openings of a port that hung up.
inline constexpr int64_t kReconnectMs = 2000;
// How often a wire the system cannot wait on is looked at.
inline constexpr int64_t kWireLookMs = 50;

// A polled meter that leaves this many queries in a row unanswered has gone quiet on
// a line that stays open: the port is opened anew and the meter identified again.
inline constexpr int kMissedBeforeReconnect = 3;

// What the command line chose for a SCPI meter: the model (--meter=NAME; nullptr: the
// one its identification matches) and the readings a second at most (--rate).
struct ScpiChoice {
  const scpi::ScpiModel* model = nullptr;
  double rate = kDefaultScpiRate;
};
ScpiChoice& scpi_choice();  // reset with the rest of the program's state

// The model row for a SCPI meter's identification text: the one --meter named, else
// the table's match for the reply, else the generic row.
const scpi::ScpiModel& scpi_model_for(std::string_view identification);

class MeterLink {
 public:
  // Follows the program's kind (program_meter_kind), whichever was identified.
  MeterLink() = default;
  explicit MeterLink(const MeterKind& kind);

  // While up: one read of the wire, and every line complete now (from this read or
  // left from the connection) decoded; lines that are not readings are dropped; a
  // polled meter is asked for its next reading when that is due. While down: the step
  // of the reconnection that is due, and no readings.
  std::vector<Reading> take_readings(int64_t now_ms);
  // What the main loop sleeps on for the meter: the wire's bytes, and the moment the
  // reconnection's next step, a polled meter's next question or a look at a wire it
  // cannot wait on is due.
  void add_waits(platform::WaitSet& set, int64_t now_ms);

  bool up() const { return state_ == State::up; }
  // Lines dropped as noise since the start: they held a control byte (below 32), which
  // no meter puts in a reading, so a NUL or a stray byte never reaches the window or
  // the logs.
  uint64_t noise_lines() const { return noise_lines_; }
  // True once after the meter has been identified again (APP.IDENT is set anew).
  bool take_reconnected();
  const MeterKind& kind() const { return kind_ != nullptr ? *kind_ : program_meter_kind(); }
  // On the way out: a SCPI meter gets its panel back where its model has a command for
  // it (SYST:LOC). Nothing for other meters or a link that is down.
  void give_back_panel();

 private:
  enum class State { up, waiting, opening, asking };
  void lose(int64_t now_ms);
  void try_open(int64_t now_ms);
  void follow_opening(int64_t now_ms);
  void follow_dialogue(int64_t now_ms);
  void poll_if_due(int64_t now_ms);

  void follow_scpi(int64_t now_ms, std::vector<Reading>& readings, bool bytes_came);
  void take_lines(const std::function<std::optional<Reading>(const std::string&, int64_t)>& decode,
                  std::vector<Reading>& readings);

  const MeterKind* kind_ = nullptr;
  std::optional<ScpiPoller> poller_;
  State state_ = State::up;
  int64_t next_try_ms_ = 0;                 // waiting: when to open the port again
  std::optional<Identification> dialogue_;  // asking
  uint64_t sequence_ = 0;                   // readings decoded since the program started
  uint64_t noise_lines_ = 0;
  int64_t next_poll_ms_ = 0;  // a polled meter: when to ask for the next reading
  bool reconnected_ = false;
};

// The program's link (reset with the rest of the program's state).
MeterLink& meter_link();

}  // namespace dialwise
