// The link to the meter while the program runs: reply lines as SER::RECEIVE gives
// them, and, when the port hangs up (the far end went away, an adapter was pulled),
// a new connection to the same port every 2 seconds until the meter answers "*IDN?"
// again and has been sent "FORMAT 2". Each call does one small step and never waits,
// so the main loop stays responsive while the device is missing.
#pragma once

#include <cstdint>
#include <string>

namespace dialwise {

class MeterLink {
 public:
  // The next complete reply line, or empty. While the link is down, a step of the
  // reconnection instead (and empty).
  std::string receive(int64_t now_ms);
  bool up() const { return state_ == State::up; }
  // True once after the meter has been identified again (APP.IDENT is set anew).
  bool take_reconnected();

 private:
  enum class State { up, waiting, asking };
  void lose(int64_t now_ms);
  void try_open(int64_t now_ms);
  void ask(int64_t now_ms);
  void listen_for_answer(int64_t now_ms);

  State state_ = State::up;
  int64_t next_try_ms_ = 0;   // waiting: when to open the port again
  int64_t asked_at_ms_ = 0;   // asking: when "*IDN?" last went out
  int attempts_left_ = 0;     // asking: questions still to ask on this opening
  bool reconnected_ = false;
};

// The program's link (reset with the rest of the program's state).
MeterLink& meter_link();

}  // namespace dialwise
