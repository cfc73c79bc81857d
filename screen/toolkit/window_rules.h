// The window's rules that need no window: the 15-key queue and the key codes it
// holds, and how a window is reshaped back to its surface's aspect ratio. The
// window backends apply them; tests check them without a display.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace dialwise {

// Keys waiting to be read. Holds at most 15; keys typed while it is full are dropped.
class KeyQueue {
 public:
  static constexpr size_t kCapacity = 15;
  void push(std::string key);
  std::string take();  // the oldest key, or empty
  size_t size() const { return keys_.size(); }
  void clear() { keys_.clear(); }

 private:
  std::deque<std::string> keys_;
};

// A key with a character: the character's byte (Esc is "\x1b", Enter "\r").
std::string normal_key(unsigned char byte);

// A key without a character as the two bytes the program reads: 0 and the PC
// keyboard's scan code ("\0H" for up, "\0;" for F1).
std::string scan_code_key(unsigned char scan_code);

// The keys the program acts on by name, as it reads them.
inline constexpr char kEscKey[] = "\x1b";
inline constexpr unsigned char kF1ScanCode = 59;
inline constexpr char kF1KeyBytes[] = {'\0', static_cast<char>(kF1ScanCode)};
inline constexpr std::string_view kF1Key(kF1KeyBytes, sizeof kF1KeyBytes);

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// True when the client size shows the surface undistorted, allowing the one pixel
// that rounding a scaled size may cost.
bool aspect_matches(WindowSize client, WindowSize surface);

// The size the window takes so that it has the surface's aspect ratio again: the
// dimension the user changed more (relative to the size the program last gave the
// window) is kept and the other follows. Nothing when the aspect already matches.
std::optional<WindowSize> aspect_corrected_size(WindowSize client, WindowSize last_set,
                                                WindowSize surface);

}  // namespace dialwise
