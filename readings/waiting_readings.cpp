// The bounded queue of readings that wait for an error box.
#include "readings/waiting_readings.h"

#include <utility>

namespace dialwise {

void WaitingReadings::push(const Reading& reading) {
  if (most_ == 0) {
    ++dropped_;
    return;
  }
  if (readings_.size() >= most_) {
    readings_.pop_front();
    ++dropped_;
  }
  readings_.push_back(reading);
}

Reading WaitingReadings::take() {
  Reading oldest = std::move(readings_.front());
  readings_.pop_front();
  return oldest;
}

}  // namespace dialwise
