// The polled dialogue stepped over time: a queue of the steps to send, the one reply
// awaited, and what each reply changes.
#include "meter/scpi_poller.h"

#include <algorithm>
#include <cmath>

namespace dialwise {
namespace {

// Drops every CR and LF at the end, in any order: "READ?\r\n" becomes "READ?". step() keeps the
// last command in this form, and take_line() hands it to line_role() beside a line that has no
// line end either.
std::string_view without_terminator(std::string_view bytes) {
  while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.remove_suffix(1);
  return bytes;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

// The interval is rounded up so that the rate is never exceeded: 20 a second gives 50 ms, 3 a
// second gives 334. The floor of 0.001 keeps a rate of zero from dividing by zero. All three
// clocks start at now_ms, so the first step() can send at once.
ScpiPoller::ScpiPoller(const scpi::ScpiModel& model, int64_t now_ms, double max_rate)
    : model_(&model),
      reading_interval_ms_(static_cast<int64_t>(std::ceil(1000.0 / std::max(max_rate, 0.001)))),
      next_send_ms_(now_ms),
      next_reading_ms_(now_ms),
      next_function_ms_(now_ms) {
  context_.display_digits = model.display_digits;
  for (scpi::Step& step : scpi::opening_steps(model)) {
    queue_.push_back({std::move(step), Awaits::kNothing});
  }
}

// Refills the queue, and step() calls it only when that is empty: the opening steps therefore go
// out before the first function query, and a function check never splits a trigger from its
// reading query.
void ScpiPoller::plan(int64_t now_ms) {
  if (ask_function_ || now_ms >= next_function_ms_) {
    ask_function_ = false;
    next_function_ms_ = now_ms + kFunctionCheckMs;
    bool first = true;
    for (scpi::Step& step : scpi::function_steps(*model_)) {
      queue_.push_back({std::move(step), first ? Awaits::kFunction : Awaits::kRange});
      first = false;
    }
    // A model without function steps falls through to its reading in the same call.
    if (!queue_.empty()) return;
  }
  if (now_ms < next_reading_ms_) return;
  // A meter whose reading query names the function waits until it is known.
  std::vector<scpi::Step> steps = scpi::reading_steps(*model_, context_.function.function);
  if (steps.empty()) return;
  // Counted from now, not from the previous due time, so a slow reply is not followed by a burst
  // of readings catching up.
  next_reading_ms_ = now_ms + reading_interval_ms_;
  for (scpi::Step& step : steps) {
    const Awaits awaits = step.reply ? Awaits::kReading : Awaits::kNothing;
    queue_.push_back({std::move(step), awaits});
  }
}

void ScpiPoller::step(int64_t now_ms, const std::function<void(const std::string&)>& send) {
  if (awaiting_ != Awaits::kNothing) {
    if (now_ms < deadline_ms_) return;
    // No answer in time: the rest of this round goes, and the function is asked anew.
    ++missed_in_a_row_;
    awaiting_ = Awaits::kNothing;
    // What is left may build on the lost answer, such as the range query behind a function query.
    queue_.clear();
    ask_function_ = true;
  }
  // A step with no reply and no pause lets the loop send the next one at once; a pause, as between
  // trigger and reading query, ends it until a later call.
  while (now_ms >= next_send_ms_) {
    if (queue_.empty()) plan(now_ms);
    if (queue_.empty()) return;
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    last_command_ = std::string(without_terminator(next.step.bytes));
    send(next.step.bytes);
    next_send_ms_ = now_ms + next.step.pause_after_ms;
    if (next.step.reply) {
      awaiting_ = next.awaits;
      deadline_ms_ = now_ms + next.step.timeout_ms;
      return;
    }
  }
}

// While a reply is awaited only its deadline counts. With an empty queue, next send at 120,
// function at 3000 and reading at 150 give 150.
int64_t ScpiPoller::next_due_ms() const {
  if (awaiting_ != Awaits::kNothing) return deadline_ms_;
  if (!queue_.empty() || ask_function_) return next_send_ms_;
  return std::max(next_send_ms_, std::min(next_function_ms_, next_reading_ms_));
}

void ScpiPoller::take_function(std::string_view line, int64_t now_ms) {
  const scpi::FunctionReply reply = scpi::parse_function_reply(line);
  if (reply.word != context_.function.word) {
    // The dial moved: readings settle first where the model says they need to.
    next_reading_ms_ = std::max(next_reading_ms_, now_ms + model_->settle_ms);
  }
  // Replaces the old range and resolution too; a range query already queued fills the range in
  // afterwards.
  context_.function = reply;
  if (reply.function == scpi::Function::kTemperature) {
    for (scpi::Step& step : scpi::temperature_unit_steps(*model_)) {
      queue_.push_back({std::move(step), Awaits::kTemperatureUnit});
    }
  }
}

std::optional<Reading> ScpiPoller::take_reading(std::string_view line) {
  const scpi::ReadingReply reply = scpi::parse_reading_reply(line, model_->overload);
  if (reply.kind == scpi::ReplyKind::kNotANumber) {
    ask_function_ = true;  // an answer of another shape: the function may have changed
    return std::nullopt;
  }
  const scpi::ScpiDisplay display = scpi::display_reading(reply, context_);
  if (!display.present) return std::nullopt;
  // An overload carries no number and skips this test. On a range of 10, 12.5 still fits and 12.6
  // has the function asked again, yet the reading is returned either way.
  if (display.number && !scpi::reading_fits_range(*display.number, context_.function)) {
    ask_function_ = true;
  }
  Reading reading;
  reading.primary = scpi::to_display_reading(display);
  reading.line = std::string(trimmed(line));
  return reading;
}

std::optional<Reading> ScpiPoller::take_line(std::string_view line, int64_t now_ms) {
  // An echo or other line that is no reply leaves awaiting_ and its deadline as they were.
  if (scpi::line_role(*model_, line, last_command_) != scpi::LineRole::kReply) return std::nullopt;
  const Awaits awaited = awaiting_;
  if (awaited == Awaits::kNothing) return std::nullopt;  // late, after its time-out
  awaiting_ = Awaits::kNothing;
  missed_in_a_row_ = 0;
  switch (awaited) {
    case Awaits::kFunction:
      take_function(line, now_ms);
      return std::nullopt;
    case Awaits::kRange:
      context_.function.range = scpi::parse_range_text(line);
      return std::nullopt;
    case Awaits::kTemperatureUnit:
      context_.temperature_unit = scpi::temperature_unit(line);
      return std::nullopt;
    case Awaits::kReading:
      return take_reading(line);
    case Awaits::kNothing:
      break;
  }
  return std::nullopt;
}

}  // namespace dialwise
