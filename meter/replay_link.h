// replay:FILE[?speed=N]: a capture played back as the meter. The meter's side of the
// recorded run comes with its timing (N times as fast; speed=0 as fast as the
// program takes it). The program's writes are taken, and the recording waits for
// each write it holds before it goes on, so the identification goes as it went
// (asked twice, answered after the second question). When the file ends the wire
// stays open and silent, as a meter that stopped sending: the reading goes stale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "meter/capture_format.h"
#include "meter/link.h"

namespace dialwise {

// The largest capture a replay reads.
inline constexpr size_t kMaxReplayBytes = size_t{256} << 20;

// The playback as pure logic: events in, the bytes due at a time out.
class ReplayPlayer {
 public:
  ReplayPlayer() = default;
  ReplayPlayer(std::vector<CaptureEvent> events, double speed, int64_t start_us);

  // The meter's bytes due by now, up to the next write the recording waits for.
  std::string take_due(int64_t now_us, size_t max_bytes);
  // The program wrote these bytes: a recorded write waiting for them is done, and the
  // recording's time goes on from now.
  void wrote(std::string_view bytes, int64_t now_us);
  // When the next of the meter's bytes are due; nothing while the recording waits
  // for a write or has ended.
  std::optional<int64_t> next_due_us() const;
  bool ended() const { return next_ >= events_.size(); }

 private:
  int64_t due_us(const CaptureEvent& event) const;

  std::vector<CaptureEvent> events_;
  double speed_ = 1;
  size_t next_ = 0;
  // The recording's time at_us plays at anchor_play_us + (at_us - anchor_at_us) / speed.
  int64_t anchor_at_us_ = 0;
  int64_t anchor_play_us_ = 0;
  size_t written_ = 0;  // bytes the program wrote towards the recorded write now due
};

class ReplayLink final : public Link {
 public:
  int open(const std::string& name, const platform::LineSettings& line) override;
  std::string failure() const override { return failure_; }
  int read_available(std::string& into) override;
  void write(std::string_view bytes, const std::function<void(int error)>& on_error) override;
  bool hung_up() override { return false; }
  void close() override;
  void add_waits(platform::WaitSet& set, int64_t now_ms) override;

 private:
  bool open_ = false;
  ReplayPlayer player_;
  std::string failure_;
};

}  // namespace dialwise
