// What a GUI test needs from the X server, done the way another client (a user's
// desktop) would: find a window by title or process, read its title bytes, its
// icon and its size, resize it, close it with WM_DELETE_WINDOW, type keys into it,
// click, and read back the pixels it shows (saved as PNG for a person to look at).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/picture_file.h"

struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name

namespace dialwise::testing {

using XWindowId = unsigned long;

struct WindowPlace {
  int x = 0;  // on the root window
  int y = 0;
  int width = 0;
  int height = 0;
  bool viewable = false;
};

// A connection of the test's own to the display named by $DISPLAY.
class X11Session {
 public:
  X11Session();
  ~X11Session();
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;

  bool ok() const { return display_ != nullptr; }
  void sync();

  // Top-level windows (children of the root), by exact WM_NAME bytes or _NET_WM_PID.
  XWindowId find_by_title(const std::string& wm_name);
  std::vector<XWindowId> find_by_pid(long pid);

  std::optional<std::string> wm_name(XWindowId window);      // the bytes as stored
  std::optional<std::string> net_wm_name(XWindowId window);  // UTF-8
  std::vector<long> cardinals(XWindowId window, const std::string& property);
  bool exists(XWindowId window);
  WindowPlace place(XWindowId window);

  // As a window manager does when the user drags the window's border.
  void resize(XWindowId window, int width, int height);
  // As a window manager does when the user drags the window by its title bar.
  void move(XWindowId window, int x, int y);
  // As a window manager does when the user clicks the close button.
  void send_delete_window(XWindowId window);
  // As a window manager does when the user minimises the window or leaves its
  // workspace (unmap), and when it comes back (map).
  void unmap(XWindowId window);
  void map(XWindowId window);
  // A plain white window of the test's own over the given part of the screen, as
  // another program's window would lie over ours; uncover() takes it away.
  XWindowId cover(int x, int y, int width, int height);
  void uncover(XWindowId cover_window);
  // A key press and release sent to the window (key names as xdotool's: "Escape").
  void send_key(XWindowId window, const std::string& key_name);

  Capture capture(XWindowId window);  // what the window shows
  Capture capture_root();             // the whole screen
  // What the window shows with nothing above it: windows of tests that run beside
  // this one may cover it, and a plain capture shows what is on top. The window is
  // raised and read while the server serves nobody else.
  Capture capture_on_top(XWindowId window);

 private:
  struct _XDisplay* display_ = nullptr;
};

// xdotool typing keys into a window ("xdotool key --window W a Escape"); true on success.
bool xdotool_key(XWindowId window, const std::vector<std::string>& keys);
// xdotool moving the pointer to root coordinates and clicking the left button.
bool xdotool_click(int x, int y);

// Calls between() and checks condition() until it holds or the time is up.
bool wait_until(const std::function<bool()>& condition, const std::function<void()>& between,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

}  // namespace dialwise::testing
