// The program's handles for Windows objects: a HANDLE or a SOCKET is a pointer-sized
// number, but the program keeps its handles in 16-bit fields and takes 0 for "none".
// Each object gets the smallest free number from 1 to 32767 instead.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace dialwise::platform::win32 {

template <typename Object>
class HandleTable {
 public:
  static constexpr int kMostHandles = INT16_MAX;

  // The handle of a new object, or 0 when every number is taken.
  int add(Object object) {
    for (size_t i = 0; free_slots_ > 0 && i < slots_.size(); ++i) {
      if (!slots_[i]) {
        slots_[i] = object;
        --free_slots_;
        return static_cast<int>(i) + 1;
      }
    }
    if (slots_.size() >= kMostHandles) return 0;
    slots_.push_back(object);
    return static_cast<int>(slots_.size());
  }

  // The object behind a handle; nothing for 0, a freed handle or a stranger.
  std::optional<Object> find(int handle) const {
    if (handle < 1 || static_cast<size_t>(handle) > slots_.size()) return std::nullopt;
    return slots_[static_cast<size_t>(handle) - 1];
  }

  // Frees the handle and gives back its object (nothing when it was not in use).
  std::optional<Object> remove(int handle) {
    std::optional<Object> object = find(handle);
    if (!object) return object;
    slots_[static_cast<size_t>(handle) - 1].reset();
    ++free_slots_;
    while (!slots_.empty() && !slots_.back()) {
      slots_.pop_back();
      --free_slots_;
    }
    return object;
  }

  size_t in_use() const { return slots_.size() - free_slots_; }

 private:
  std::vector<std::optional<Object>> slots_;
  size_t free_slots_ = 0;  // empty slots below the last one in use
};

}  // namespace dialwise::platform::win32
