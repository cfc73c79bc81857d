// The reading-quality state and the program's hold flag.
#include "readings/reading_quality.h"

#include "base/program_state.h"
#include "readings/reading_run.h"

namespace dialwise {
namespace {

// Reduces a run of readings and the user's hold to one quality word. current_quality has
// quality_facts collect the facts from the program's run and g_held, and reading_quality decides
// from those facts alone. Nothing is cached, so the answer holds for the now_ms given.
bool g_held = false;
const StateReset g_reset([] { g_held = false; });

}  // namespace

const char* quality_name(ReadingQuality quality) {
  switch (quality) {
    case ReadingQuality::fresh:
      return "fresh";
    case ReadingQuality::stale:
      return "stale";
    case ReadingQuality::overload:
      return "overload";
    case ReadingQuality::link_lost:
      return "link_lost";
    case ReadingQuality::hold:
      return "hold";
  }
  return "stale";
}

ReadingQuality reading_quality(const QualityFacts& facts) {
  // Must come before the stale test: a watched run with its link down also counts as stale, which
  // would hide link_lost.
  if (!facts.link_up) return ReadingQuality::link_lost;
  // has_reading is needed as well, because a run reports no staleness before its start().
  if (facts.stale || !facts.has_reading) return ReadingQuality::stale;
  if (facts.held) return ReadingQuality::hold;
  if (facts.primary_overload) return ReadingQuality::overload;
  return ReadingQuality::fresh;
}

QualityFacts quality_facts(const ReadingRun& run, int64_t now_ms, bool held) {
  QualityFacts facts;
  facts.has_reading = run.readings() > 0;
  facts.link_up = run.link_up();
  facts.stale = run.stale(now_ms);
  facts.held = held;
  facts.primary_overload = run.last().primary.overload;
  return facts;
}

void set_display_held(bool held) { g_held = held; }
bool display_held() { return g_held; }

ReadingQuality current_quality(int64_t now_ms) {
  return reading_quality(quality_facts(reading_run(), now_ms, g_held));
}

}  // namespace dialwise
