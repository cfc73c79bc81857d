// Opening the display, choosing the visual, the extensions, caught errors and the wait.
#include "screen/x11/x_connection.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <poll.h>

#include <chrono>
#include <climits>
#include <thread>

namespace dialwise {
namespace {

// Xlib ends the process on any error it is not told otherwise about; the program's
// requests on a window someone else destroyed are harmless, so errors are only noted.
int g_catching = 0;
unsigned char g_caught_error = 0;

int note_error(Display*, XErrorEvent* error) {
  if (g_catching > 0 && g_caught_error == 0) g_caught_error = error->error_code;
  return 0;
}

// An X server under load may drop a client that connects in the instant another one
// left (Xvfb does, now and then): ask again a few times before giving up.
Display* open_display_patiently() {
  constexpr int kTries = 10;
  for (int attempt = 1;; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    if (attempt == kTries || XDisplayName(nullptr)[0] == '\0') return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// RENDER 0.10 brought the padded edges the scaling needs.
bool render_usable(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRenderQueryExtension(display, &event_base, &error_base)) return false;
  if (!XRenderQueryVersion(display, &major, &minor)) return false;
  return major > 0 || minor >= 10;
}

}  // namespace

std::unique_ptr<XConnection> XConnection::open(XFeatures wanted, std::string& why) {
  Display* display = open_display_patiently();
  if (display == nullptr) {
    why = "cannot open the X display (is DISPLAY set?)";
    return nullptr;
  }
  XSetErrorHandler(note_error);
  std::unique_ptr<XConnection> x(new XConnection());
  x->display_ = display;
  x->screen_ = DefaultScreen(display);
  x->root_ = RootWindow(display, x->screen_);

  // The pictures are converted to the server's own pixels: that needs a TrueColor
  // visual, the default one when it is, else the deepest the server has.
  XVisualInfo info{};
  Visual* default_visual = DefaultVisual(display, x->screen_);
  if (default_visual->c_class == TrueColor) {
    info.visual = default_visual;
    info.depth = DefaultDepth(display, x->screen_);
  } else if (!XMatchVisualInfo(display, x->screen_, 24, TrueColor, &info) &&
             !XMatchVisualInfo(display, x->screen_, 16, TrueColor, &info) &&
             !XMatchVisualInfo(display, x->screen_, 15, TrueColor, &info)) {
    why = "the X display has no TrueColor visual";
    return nullptr;
  }
  x->visual_ = info.visual;
  x->depth_ = info.depth;
  x->format_ = PixelFormat(x->visual_->red_mask, x->visual_->green_mask, x->visual_->blue_mask);
  if (x->visual_ == default_visual) {
    x->colormap_ = DefaultColormap(display, x->screen_);
  } else {
    x->colormap_ = XCreateColormap(display, x->root_, x->visual_, AllocNone);
    x->own_colormap_ = true;
  }

  XAtoms& a = x->atoms_;
  a.wm_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  a.wm_delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  a.net_wm_name = XInternAtom(display, "_NET_WM_NAME", False);
  a.utf8_string = XInternAtom(display, "UTF8_STRING", False);
  a.net_wm_icon = XInternAtom(display, "_NET_WM_ICON", False);
  a.net_wm_pid = XInternAtom(display, "_NET_WM_PID", False);
  a.net_wm_window_type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  a.net_wm_window_type_dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  a.net_wm_state = XInternAtom(display, "_NET_WM_STATE", False);
  a.net_wm_state_fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  a.net_wm_state_above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);

  x->shared_memory_ = wanted.shared_memory && XShmQueryExtension(display);
  x->server_scaling_ = wanted.server_scaling && render_usable(display);
  return x;
}

XConnection::~XConnection() {
  if (display_ == nullptr) return;
  if (own_colormap_) XFreeColormap(display_, colormap_);
  XCloseDisplay(display_);
}

int XConnection::desktop_width() const { return DisplayWidth(display_, screen_); }
int XConnection::desktop_height() const { return DisplayHeight(display_, screen_); }

void XConnection::wait(int64_t timeout_ms, std::span<const platform::Waitable> also) {
  // Events already read from the connection would not wake poll().
  if (XEventsQueued(display_, QueuedAfterFlush) > 0) return;
  wait_on(ConnectionNumber(display_), timeout_ms, also);
}

void XConnection::wait_on(int fd, int64_t timeout_ms, std::span<const platform::Waitable> also) {
  constexpr size_t kMostWaited = 64;  // the port, the web's listener and table, the end
  pollfd waited[kMostWaited];
  nfds_t count = 0;
  if (fd >= 0) waited[count++] = {fd, POLLIN, 0};
  for (const platform::Waitable& w : also) {
    if (count == kMostWaited) break;
    const short events = static_cast<short>((w.readable ? POLLIN : 0) | (w.writable ? POLLOUT : 0));
    waited[count++] = {static_cast<int>(w.handle), events, 0};
  }
  const int timeout =
      timeout_ms < 0 ? -1 : static_cast<int>(std::min<int64_t>(timeout_ms, INT_MAX));
  poll(waited, count, timeout);  // EINTR (a signal) returns early, as it should
}

void XConnection::begin_catching() {
  XSync(display_, False);  // errors of earlier requests are not this one's
  ++g_catching;
  g_caught_error = 0;
}

bool XConnection::end_catching() {
  XSync(display_, False);
  --g_catching;
  const bool ok = g_caught_error == 0;
  g_caught_error = 0;
  return ok;
}

}  // namespace dialwise
