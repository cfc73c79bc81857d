// Readings for tests: made from six texts or from a meter line, arrived at the
// clock's now, and made the program's current reading as the main loop does (APP's
// texts and the run of readings take it). Header only: a test links the layers of the
// helpers it uses (decoding is the meter's, the run the readings').
#pragma once

#include <optional>
#include <string>

#include "base/app_state.h"
#include "base/reading.h"
#include "meter/decoding.h"
#include "platform/services.h"
#include "readings/reading_run.h"

namespace dialwise::testing {

// Stamped with the clock's now and the given sequence number.
inline Reading arrived_now(Reading reading, uint64_t sequence = 1) {
  reading.arrived_ms = platform::clock().monotonic_ms();
  reading.arrived_wall = platform::clock().wall_time();
  reading.sequence = sequence;
  return reading;
}

// A reading with these texts (a display with no text and no unit is not present).
inline Reading reading_of(const std::string& value1, const std::string& unit1,
                          const std::string& mode1, const std::string& value2,
                          const std::string& unit2, const std::string& mode2,
                          uint64_t sequence = 1) {
  Reading r;
  r.primary.text = value1;
  r.primary.unit = r.primary.base_unit = unit1;
  r.primary.mode = mode1;
  r.primary.present = !value1.empty() || !unit1.empty();
  r.secondary.text = value2;
  r.secondary.unit = r.secondary.base_unit = unit2;
  r.secondary.mode = mode2;
  r.secondary.present = !value2.empty() || !unit2.empty();
  return arrived_now(r, sequence);
}

// A meter line decoded (it must be a reading line), arrived now as the run's next.
inline Reading reading_from_line(const std::string& line) {
  std::optional<Reading> decoded = decode_reading_line(line);
  return arrived_now(decoded.value_or(Reading{}), reading_run().readings() + 1);
}

// A meter line decoded, arrived at at_ms (and wall) as the run's next.
inline Reading reading_at(const std::string& line, int64_t at_ms, WallTime wall = {}) {
  Reading reading = decode_reading_line(line).value_or(Reading{});
  reading.arrived_ms = at_ms;
  reading.arrived_wall = wall;
  reading.sequence = reading_run().readings() + 1;
  return reading;
}

// The reading becomes the program's current one.
inline Reading make_current(const Reading& reading) {
  store_reading(reading);
  reading_run().take(reading);
  return reading;
}

// Six texts as the program's current reading, arrived now as the run's next.
inline Reading set_reading(const std::string& value1, const std::string& unit1,
                           const std::string& mode1, const std::string& value2,
                           const std::string& unit2, const std::string& mode2) {
  return make_current(
      reading_of(value1, unit1, mode1, value2, unit2, mode2, reading_run().readings() + 1));
}

}  // namespace dialwise::testing
