// The program's one connection to the X server, opened when the first window is
// needed and held until the end: the display, its TrueColor visual and pixel format,
// the atoms the windows use, which extensions the server offers (MIT-SHM for shared
// images, RENDER for scaling on the server), errors caught instead of ending the
// process, and the wait in poll() on the connection between passes.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/waiting.h"

#include "screen/x11/pixel_format.h"
#include "screen/x11/x_features.h"

namespace dialwise {

struct XAtoms {
  Atom wm_protocols = 0;
  Atom wm_delete_window = 0;
  Atom net_wm_name = 0;
  Atom utf8_string = 0;
  Atom net_wm_icon = 0;
  Atom net_wm_pid = 0;
  Atom net_wm_window_type = 0;
  Atom net_wm_window_type_dialog = 0;
  Atom net_wm_state = 0;
  Atom net_wm_state_fullscreen = 0;
  Atom net_wm_state_above = 0;
};

class XConnection {
 public:
  // Opens $DISPLAY; nothing when it cannot be reached (or has no TrueColor visual),
  // with the reason in `why`.
  static std::unique_ptr<XConnection> open(XFeatures wanted, std::string& why);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* display() const { return display_; }
  int screen() const { return screen_; }
  Window root() const { return root_; }
  Visual* visual() const { return visual_; }
  int depth() const { return depth_; }
  Colormap colormap() const { return colormap_; }
  const PixelFormat& format() const { return format_; }
  const XAtoms& atoms() const { return atoms_; }
  unsigned long black_pixel() const { return format_.encode({0, 0, 0}); }
  int desktop_width() const;
  int desktop_height() const;

  bool shared_memory() const { return shared_memory_; }
  // The server cannot reach our shared memory (a remote display): plain puts from now on.
  void shared_memory_failed() { shared_memory_ = false; }
  bool server_scaling() const { return server_scaling_; }

  // Sleeps until the server sends something, one of `also` is ready or timeout_ms
  // pass (below 0: no limit): one poll() over them all. A signal ends the sleep early.
  // Sends what is waiting to go first.
  void wait(int64_t timeout_ms, std::span<const platform::Waitable> also = {});
  // One poll() over a descriptor (none when below 0) and the waitables.
  static void wait_on(int fd, int64_t timeout_ms, std::span<const platform::Waitable> also);

  // Runs a request with errors caught: false when the server refused it.
  template <typename Request>
  bool try_request(Request request) {
    begin_catching();
    request();
    return end_catching();
  }

 private:
  XConnection() = default;
  void begin_catching();
  bool end_catching();  // syncs; false when an error arrived meanwhile

  Display* display_ = nullptr;
  int screen_ = 0;
  Window root_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 0;
  Colormap colormap_ = 0;
  bool own_colormap_ = false;
  PixelFormat format_;
  XAtoms atoms_;
  bool shared_memory_ = false;
  bool server_scaling_ = false;
};

}  // namespace dialwise
