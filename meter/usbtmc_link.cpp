// The USB-TMC link's thread: one command at a time, its reply read when it is a query.
#include "meter/usbtmc_link.h"

#include "base/errors.h"
#include "platform/services.h"

namespace dialwise {

bool is_query(std::string_view command) {
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) {
    command.remove_suffix(1);
  }
  return command.find('?') != std::string_view::npos;
}

int UsbTmcLink::open(const std::string& name, const platform::LineSettings& /*line*/) {
  close();
  platform::UsbTmcDevice* device = platform::usbtmc();
  if (device == nullptr) return kDeviceUnavailable;  // no USB-TMC driver on this system
  if (const int error = device->open(name); error != 0) return error;
  if (const int error = device->set_timeout(kUsbTmcReplyMs); error != 0) {
    device->close();
    return error;
  }
  {
    std::lock_guard lock(mutex_);
    outbox_.clear();
    inbox_.clear();
    stop_ = false;
    gone_ = false;
    clears_ = 0;
  }
  worker_ = std::thread([this] { work(); });
  return 0;
}

void UsbTmcLink::work() {
  platform::UsbTmcDevice& device = *platform::usbtmc();
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !outbox_.empty(); });
    if (stop_) {
      // Closing: the commands still waiting go (the panel given back), not the queries.
      for (const std::string& command : outbox_) {
        if (!is_query(command)) device.write_message(command);
      }
      outbox_.clear();
      return;
    }
    const std::string command = std::move(outbox_.front());
    outbox_.pop_front();
    lock.unlock();
    std::string reply;
    int error = device.write_message(command);
    bool cleared = false;
    if (error == 0 && is_query(command)) {
      error = device.read_message(reply);
      if (error == platform::kUsbTmcTimedOut) {
        // The instrument may keep failing after a time-out until it is cleared.
        device.clear();
        cleared = true;
        error = 0;
      }
    }
    lock.lock();
    inbox_ += reply;
    if (cleared) ++clears_;
    if (error > 0) gone_ = true;  // unplugged or refused: reopened as after a hang-up
  }
}

int UsbTmcLink::read_available(std::string& into) {
  std::lock_guard lock(mutex_);
  into += inbox_;
  inbox_.clear();
  return 0;
}

void UsbTmcLink::write(std::string_view bytes, const std::function<void(int error)>& on_error) {
  {
    std::lock_guard lock(mutex_);
    if (!worker_.joinable()) {
      on_error(kBadFileNameOrNumber);
      return;
    }
    outbox_.emplace_back(bytes);
  }
  wake_.notify_one();
}

bool UsbTmcLink::hung_up() {
  std::lock_guard lock(mutex_);
  return gone_;
}

void UsbTmcLink::close() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  worker_.join();  // at most the reply being read, up to the driver's time-out
  if (platform::UsbTmcDevice* device = platform::usbtmc()) device->close();
}

void UsbTmcLink::add_waits(platform::WaitSet& set, int64_t now_ms) {
  set.due_at(now_ms + kUsbTmcLookMs);
}

int UsbTmcLink::clears() const {
  std::lock_guard lock(mutex_);
  return clears_;
}

}  // namespace dialwise
