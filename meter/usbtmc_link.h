// A USB-TMC meter (/dev/usbtmcN) as a link: each command written whole, and after a
// query the instrument's reply read. The driver's read waits for the reply (up to its
// time-out), so the writes and reads run on a thread of their own and the main loop
// only hands over commands and takes the replies that have come. A read that times out
// clears the instrument, so a stuck transfer does not block the next query.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "meter/link.h"

namespace dialwise {

// The driver's time-out for one reply: longer than any model's own time-out, so the
// dialogue gives up first.
inline constexpr int kUsbTmcReplyMs = 2500;
// How often the main loop looks for replies: the thread has no way to wake it.
inline constexpr int64_t kUsbTmcLookMs = 10;

class UsbTmcLink final : public Link {
 public:
  ~UsbTmcLink() override { close(); }
  int open(const std::string& name, const platform::LineSettings& line) override;
  int read_available(std::string& into) override;
  void write(std::string_view bytes, const std::function<void(int error)>& on_error) override;
  bool hung_up() override;
  void close() override;
  void add_waits(platform::WaitSet& set, int64_t now_ms) override;

  // Stuck transfers cleared since the link was opened.
  int clears() const;

 private:
  void work();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> outbox_;  // commands not yet written
  std::string inbox_;               // replies not yet taken
  bool stop_ = false;
  bool gone_ = false;
  int clears_ = 0;
  std::thread worker_;
};

// Whether the command asks for a reply: a "?" before its line end.
bool is_query(std::string_view command);

}  // namespace dialwise
