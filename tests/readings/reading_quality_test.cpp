// The reading-quality state: its names, the order in which the facts win, and the
// facts as the running program's run of readings and hold give them.
#include "readings/reading_quality.h"

#include <gtest/gtest.h>

#include <string>

#include "base/program_state.h"
#include "readings/reading_run.h"
#include "tests/support/fake_services.h"
#include "tests/support/reading.h"

namespace dialwise {
namespace {

TEST(ReadingQuality, Names) {
  std::string names;
  // Joining the names in the order of kQualities pins the order and number of the states as well
  // as their spelling.
  for (ReadingQuality q : kQualities) names += std::string(quality_name(q)) + " ";
  EXPECT_EQ(names, "fresh stale overload link_lost hold ");
}

// The rows show the precedence: a lost link beats stale, stale beats hold, hold beats overload,
// and fresh is left when none applies. Having no reading yet counts as stale even with the stale
// fact false.
TEST(ReadingQuality, WhichFactWins) {
  struct Case {
    QualityFacts facts;
    ReadingQuality expected;
  };
  // has_reading, link_up, stale, held, primary_overload
  const Case cases[] = {
      {{true, true, false, false, false}, ReadingQuality::fresh},
      {{true, true, false, false, true}, ReadingQuality::overload},
      {{true, true, false, true, true}, ReadingQuality::hold},
      {{true, true, true, true, true}, ReadingQuality::stale},
      {{false, true, false, false, false}, ReadingQuality::stale},
      {{true, false, true, true, true}, ReadingQuality::link_lost},
      {{false, false, true, false, false}, ReadingQuality::link_lost},
  };
  for (const Case& c : cases) {
    // Comparing names makes a failure print words, and the facts follow as digits in field order,
    // 11001 for the overload row.
    EXPECT_EQ(quality_name(reading_quality(c.facts)), std::string(quality_name(c.expected)))
        << c.facts.has_reading << c.facts.link_up << c.facts.stale << c.facts.held
        << c.facts.primary_overload;
  }
}

TEST(ReadingQuality, OfTheRunningProgram) {
  testing::FakeServices fake;
  reset_program_state();
  ReadingRun& run = reading_run();
  run.start(0);
  EXPECT_EQ(current_quality(0), ReadingQuality::stale);  // nothing came yet

  run.take(testing::reading_at("+1E+9 OHMS", 1000));
  EXPECT_EQ(current_quality(1000), ReadingQuality::overload);
  run.take(testing::reading_at("+1.2345E+0 VDC", 2000));
  EXPECT_EQ(current_quality(2000), ReadingQuality::fresh);
  set_display_held(true);
  EXPECT_EQ(current_quality(2000), ReadingQuality::hold);
  // The hold is still on, so stale wins over it, and an age of exactly kStaleAfterMs already
  // counts as stale.
  EXPECT_EQ(current_quality(2000 + kStaleAfterMs), ReadingQuality::stale);
  run.link_lost();
  // The time goes back to 2000, where the reading's age is zero, so only the lost link can explain
  // the change.
  EXPECT_EQ(current_quality(2000), ReadingQuality::link_lost);
  run.link_back();
  // The hold outlives this test's local objects, so it is cleared here before another test can see
  // it.
  reset_program_state();
  EXPECT_FALSE(display_held());
}

}  // namespace
}  // namespace dialwise
