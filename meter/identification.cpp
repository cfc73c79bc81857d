// The identification dialogue, over SER::SEND and SER::RECEIVE.
#include "meter/identification.h"

#include "meter/serial_line.h"

namespace dialwise {

Identification::Identification(const MeterKind& kind, int64_t now_ms,
                               std::function<void()> on_question)
    : kinds_{&kind}, kind_(&kind), on_question_(std::move(on_question)), next_due_ms_(now_ms) {}

Identification::Identification(std::span<const MeterKind* const> kinds, int64_t now_ms,
                               std::function<void()> on_question)
    : kinds_(kinds.begin(), kinds.end()),
      kind_(kinds.front()),
      on_question_(std::move(on_question)),
      next_due_ms_(now_ms) {}

Identification::Outcome Identification::step(int64_t now_ms) {
  if (asked_ > 0) {
    // Lines before the answer (old readings, prompts) are skipped; an empty line ends
    // this attempt's reading, and the answer is looked for again after the next question.
    for (std::string reply = SER::RECEIVE(); !reply.empty(); reply = SER::RECEIVE()) {
      const MeterKind* answered = nullptr;
      for (const MeterKind* kind : kinds_) {
        if (is_identification(*kind, reply)) {
          answered = kind;
          break;
        }
      }
      if (answered == nullptr) {
        if (other_reply_.empty()) other_reply_ = reply;
        continue;
      }
      kind_ = answered;
      ident_ = identification_text(*kind_, reply);
      for (const std::string_view command : kind_->setup_commands) SER::SEND(std::string(command));
      return Outcome::identified;
    }
  }
  if (now_ms < next_due_ms_) return Outcome::asking;
  if (asked_ == kIdentifyAttempts) return Outcome::failed;
  ++asked_;
  if (on_question_) on_question_();
  SER::SEND(std::string(kind_->identify_query));
  next_due_ms_ = now_ms + kReplyWaitMs;
  return Outcome::asking;
}

}  // namespace dialwise
