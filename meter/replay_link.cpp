// Playing a capture: the meter's reads at their recorded moments, re-timed from each
// write of the program that the recording waited for, through the platform's files
// and clock.
#include "meter/replay_link.h"

#include <utility>

#include "base/errors.h"
#include "meter/port_address.h"
#include "platform/serial_port.h"
#include "platform/services.h"

namespace dialwise {

ReplayPlayer::ReplayPlayer(std::vector<CaptureEvent> events, double speed, int64_t start_us)
    : events_(std::move(events)), speed_(speed), anchor_play_us_(start_us) {}

int64_t ReplayPlayer::due_us(const CaptureEvent& event) const {
  if (speed_ <= 0) return anchor_play_us_;
  return anchor_play_us_ +
         static_cast<int64_t>(static_cast<double>(event.at_us - anchor_at_us_) / speed_);
}

std::string ReplayPlayer::take_due(int64_t now_us, size_t max_bytes) {
  std::string out;
  while (next_ < events_.size()) {
    const CaptureEvent& event = events_[next_];
    if (event.direction == CaptureDirection::kToMeter) {
      // The program wrote it already (sooner than in the recording): the recording
      // goes on from the moment the write was due.
      if (written_ < event.bytes.size()) break;
      written_ -= event.bytes.size();
      anchor_play_us_ = due_us(event);
      anchor_at_us_ = event.at_us;
      ++next_;
      continue;
    }
    if (due_us(event) > now_us) break;
    if (!out.empty() && out.size() + event.bytes.size() > max_bytes) break;
    out += event.bytes;
    ++next_;
  }
  return out;
}

void ReplayPlayer::wrote(std::string_view bytes, int64_t now_us) {
  written_ += bytes.size();
  // A recorded write that the recording waits for now is done, and time goes on from
  // this moment.
  while (next_ < events_.size() && events_[next_].direction == CaptureDirection::kToMeter &&
         written_ >= events_[next_].bytes.size()) {
    written_ -= events_[next_].bytes.size();
    anchor_at_us_ = events_[next_].at_us;
    anchor_play_us_ = now_us;
    ++next_;
  }
}

std::optional<int64_t> ReplayPlayer::next_due_us() const {
  if (ended()) return std::nullopt;
  const CaptureEvent& event = events_[next_];
  if (event.direction == CaptureDirection::kToMeter) {
    if (written_ < event.bytes.size()) return std::nullopt;
    return due_us(event);
  }
  return due_us(event);
}

int ReplayLink::open(const std::string& name, const platform::LineSettings&) {
  close();
  failure_.clear();
  const PortAddress address = parse_port_address(name);
  if (!address.error.empty() || address.kind != PortKind::kReplay) {
    failure_ = address.error.empty() ? "not a replay: port" : address.error;
    return kBadFileNameOrNumber;
  }
  const std::optional<std::string> text =
      platform::files().read_whole(address.path, kMaxReplayBytes);
  if (!text) {
    failure_ = "cannot read the capture " + address.path;
    return kFileNotFound;
  }
  CaptureFile capture = read_capture(*text);
  if (!capture.error.empty()) {
    failure_ = address.path + ": " + capture.error;
    return kBadFileNameOrNumber;
  }
  player_ =
      ReplayPlayer(std::move(capture.events), address.speed, platform::clock().monotonic_us());
  open_ = true;
  return 0;
}

int ReplayLink::read_available(std::string& into) {
  if (open_) into += player_.take_due(platform::clock().monotonic_us(), platform::kPortReadBytes);
  return 0;
}

void ReplayLink::write(std::string_view bytes, const std::function<void(int error)>& on_error) {
  if (!open_) {
    on_error(kDeviceUnavailable);
    return;
  }
  player_.wrote(bytes, platform::clock().monotonic_us());
}

void ReplayLink::close() {
  open_ = false;
  player_ = ReplayPlayer();
}

void ReplayLink::add_waits(platform::WaitSet& set, int64_t) {
  if (!open_) return;
  if (const std::optional<int64_t> due = player_.next_due_us()) set.due_at((*due + 999) / 1000);
}

}  // namespace dialwise
