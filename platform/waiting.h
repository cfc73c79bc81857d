// What the main loop sleeps on: the things that can wake it (the meter's port, the
// web listener and its clients, the request to end) and the moment its next timer is
// due. Each service says how to wait for it; the window backend sleeps on all of them
// at once, together with its own connection to the window system, so the program
// sleeps until there is work and never longer.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace dialwise::platform {

// One thing to wake for: a descriptor on Linux (poll), an event handle on Windows
// (MsgWaitForMultipleObjects), as the service that made it knows it.
struct Waitable {
  intptr_t handle = -1;
  bool readable = true;   // wake when it has bytes (or has hung up, or failed)
  bool writable = false;  // wake when it takes bytes
  bool operator==(const Waitable&) const = default;
};

inline constexpr int64_t kNeverDue = std::numeric_limits<int64_t>::max();

struct WaitSet {
  std::vector<Waitable> waitables;
  int64_t due_ms = kNeverDue;  // monotonic: the earliest moment something is due

  void add(const Waitable& waitable) { waitables.push_back(waitable); }
  void due_at(int64_t ms) {
    if (ms < due_ms) due_ms = ms;
  }
};

}  // namespace dialwise::platform
