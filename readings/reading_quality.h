// How good the reading on offer is, as one word that every output carries (the
// window, /reading.json, /events, the history, /metrics and MQTT):
//   fresh      a reading came within the last few seconds and shows a number;
//   overload   likewise, but the primary display shows OL;
//   hold       the user froze the window's reading (H);
//   stale      no reading came for kStaleAfterMs, or none came at all yet;
//   link_lost  the meter's port hung up.
// When several hold, the first of link_lost, stale, hold, overload wins: a lost link
// is also silent, and a held display says nothing about whether readings still come.
#pragma once

#include <cstdint>

namespace dialwise {

class ReadingRun;

enum class ReadingQuality { fresh, stale, overload, link_lost, hold };

// "fresh", "stale", "overload", "link_lost", "hold".
const char* quality_name(ReadingQuality quality);

// All five, in the order above the enum's: for outputs that list every state.
inline constexpr ReadingQuality kQualities[] = {ReadingQuality::fresh, ReadingQuality::stale,
                                                ReadingQuality::overload, ReadingQuality::link_lost,
                                                ReadingQuality::hold};

// What the state follows from.
struct QualityFacts {
  bool has_reading = false;       // at least one reading came since the start
  bool link_up = true;            // the meter's port is open (ReadingRun::link_up)
  bool stale = false;             // ReadingRun::stale: silence, or the port hung up
  bool held = false;              // the user holds the window's reading
  bool primary_overload = false;  // the last reading's primary display shows OL
};

// The state for these facts. Pure.
ReadingQuality reading_quality(const QualityFacts& facts);

// The facts of a run of readings at now_ms, with the hold as given.
QualityFacts quality_facts(const ReadingRun& run, int64_t now_ms, bool held);

// The user's hold on the window's reading, as the outputs see it: the window's H key
// sets it (graphic mode only); false at the start and after a reset of the program.
void set_display_held(bool held);
bool display_held();

// The running program's state at now_ms: its run of readings and the hold.
ReadingQuality current_quality(int64_t now_ms);

}  // namespace dialwise
