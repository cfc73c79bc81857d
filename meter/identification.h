// The one identification dialogue with a meter, for the start, for --find and for the
// reconnection after a hang-up: the kind's query asked up to ten times, 100 ms apart;
// reply lines taken as they come (an empty one ends what is read of an attempt); on
// the kind's reply, the identification kept and the kind's set-up commands sent. It
// is stepped by its caller and never waits: CONNECT pauses between steps with its
// progress on the screen, the running link steps it when the main loop wakes.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "meter/meter_kind.h"

namespace dialwise {

inline constexpr int kIdentifyAttempts = 10;
inline constexpr int64_t kReplyWaitMs = 100;

class Identification {
 public:
  enum class Outcome { asking, identified, failed };

  // Starts at now_ms: the first question is due at once. on_question hears every
  // question as it goes out (the progress dots).
  Identification(const MeterKind& kind, int64_t now_ms, std::function<void()> on_question = {});
  // Listens for the answer of any of the kinds (the first kind's query is asked, and
  // every kind here asks the same); the first kind, in order, whose answer a reply
  // is, is the meter's.
  Identification(std::span<const MeterKind* const> kinds, int64_t now_ms,
                 std::function<void()> on_question = {});

  // Takes the reply lines that have come (once a question went out), then sends the
  // next question when it is due. Identified: the identification is kept and the
  // set-up commands are sent. Failed: ten questions went unanswered for 100 ms each.
  Outcome step(int64_t now_ms);

  // When the next step has something to do without a reply coming.
  int64_t next_due_ms() const { return next_due_ms_; }
  // The identification text (after Outcome::identified).
  const std::string& ident() const { return ident_; }
  // The kind that answered (after Outcome::identified).
  const MeterKind& kind() const { return *kind_; }
  int questions() const { return asked_; }
  // The first reply line that was not the identification (empty when nothing but it,
  // or nothing at all, answered): what a device that is no such meter said first.
  const std::string& other_reply() const { return other_reply_; }

 private:
  std::vector<const MeterKind*> kinds_;
  const MeterKind* kind_;
  std::function<void()> on_question_;
  int asked_ = 0;
  int64_t next_due_ms_;
  std::string ident_;
  std::string other_reply_;
};

}  // namespace dialwise
