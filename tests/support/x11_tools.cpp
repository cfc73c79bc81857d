// The GUI tests' own X client.
#include "tests/support/x11_tools.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace dialwise::testing {
namespace {

// Looks at other programs' windows and acts on them over one X connection, which X11Session opens
// in its constructor and closes in its destructor. Searches by title or process list the root's
// direct children and read a property of each; captures turn server pixels into packed RGB rows.
// Xlib buffers requests, so the methods that change a window end with a sync. Lookups that may
// meet a vanished window run under IgnoreGoneWindows. ok() must hold before the other session
// methods are used. The xdotool helpers need no session, and wait_until polls for effects that
// other programs bring about in their own time.
std::vector<Window> top_level_windows(Display* display) {
  Window root_return = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> windows;
  if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
    windows.assign(children, children + count);
    if (children != nullptr) XFree(children);
  }
  return windows;
}

// Returns nullopt for a missing property, but an empty string for one that is there and empty. The
// length limit counts 32-bit units, so 1 << 20 allows 4 MiB.
std::optional<std::string> byte_property(Display* display, Window window, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  // A missing property still returns Success, with type None, so the status alone does not tell
  // whether there are bytes to copy.
  if (XGetWindowProperty(display, window, property, 0, 1 << 20, False, AnyPropertyType, &type,
                         &format, &items, &remaining, &data) != Success ||
      type == None || format != 8) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  std::string bytes(reinterpret_cast<char*>(data), items);
  XFree(data);
  return bytes;
}

// While it lives, errors about windows that went away between the listing and the
// look are ignored (Xlib's own handler would end the test program).
class IgnoreGoneWindows {
 public:
  // Xlib keeps one error handler for the whole process, not one per display. Syncing first lets
  // errors from earlier requests reach the old handler.
  explicit IgnoreGoneWindows(Display* display) : display_(display) {
    XSync(display_, False);
    previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~IgnoreGoneWindows() {
    // Errors arrive asynchronously: without this sync, one caused by a guarded request could reach
    // the restored handler. Guards may nest, as when find_by_pid calls cardinals, because each
    // puts back the handler it found.
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }

 private:
  Display* display_;
  int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace

// An X server (Xvfb 21 for one) under load may drop a connection that opens in the
// instant after another client left, as when one test program follows another:
// ask again a few times before taking the display for absent.
static Display* open_display_patiently() {
  constexpr int kTries = 10;
  for (int attempt = 1;; ++attempt) {
    if (Display* display = XOpenDisplay(nullptr)) return display;
    // Ten failed tries sleep nine times, 180 ms in all. Without $DISPLAY waiting cannot help, so
    // the first failure is final.
    if (attempt == kTries || std::getenv("DISPLAY") == nullptr) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

X11Session::X11Session() : display_(open_display_patiently()) {}

X11Session::~X11Session() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// Waits until the server has handled the requests sent so far; False keeps queued events. It does
// not wait for a window's owner to react.
void X11Session::sync() { XSync(display_, False); }

XWindowId X11Session::find_by_title(const std::string& wm_name) {
  IgnoreGoneWindows guard(display_);
  for (Window window : top_level_windows(display_)) {
    // A window without the property gives nullopt, which equals no string, so an empty wm_name
    // matches only a title that is set and empty.
    if (byte_property(display_, window, XA_WM_NAME) == wm_name) return window;
  }
  return 0;
}

std::vector<XWindowId> X11Session::find_by_pid(long pid) {
  IgnoreGoneWindows guard(display_);
  std::vector<XWindowId> found;
  for (Window window : top_level_windows(display_)) {
    const auto values = cardinals(window, "_NET_WM_PID");
    if (values.size() == 1 && values[0] == pid) found.push_back(window);
  }
  return found;
}

std::optional<std::string> X11Session::wm_name(XWindowId window) {
  IgnoreGoneWindows guard(display_);
  return byte_property(display_, window, XA_WM_NAME);
}

std::optional<std::string> X11Session::net_wm_name(XWindowId window) {
  IgnoreGoneWindows guard(display_);
  return byte_property(display_, window, XInternAtom(display_, "_NET_WM_NAME", False));
}

std::vector<long> X11Session::cardinals(XWindowId window, const std::string& property) {
  IgnoreGoneWindows guard(display_);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  const Atom atom = XInternAtom(display_, property.c_str(), False);
  // A property of another type yields an empty vector, just as a missing one does.
  if (XGetWindowProperty(display_, window, atom, 0, 1 << 22, False, XA_CARDINAL, &type, &format,
                         &items, &remaining, &data) == Success &&
      format == 32 && data != nullptr) {
    // Where long has 64 bits, each item takes eight bytes here although the format says 32, so
    // reading them as int32_t would give wrong values.
    const long* longs = reinterpret_cast<const long*>(data);  // Xlib's 32-bit items
    values.assign(longs, longs + items);
  }
  if (data != nullptr) XFree(data);
  return values;
}

bool X11Session::exists(XWindowId window) {
  sync();
  // Only direct children of the root count: a window reparented into a window manager's frame is
  // reported as absent.
  for (Window top : top_level_windows(display_)) {
    if (top == window) return true;
  }
  return false;
}

WindowPlace X11Session::place(XWindowId window) {
  IgnoreGoneWindows guard(display_);
  WindowPlace place;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return place;
  Window child = 0;
  // The x and y in attributes are relative to the parent, which may be a frame, so the window's
  // origin is translated to root coordinates instead.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &place.x, &place.y,
                        &child);
  place.width = attributes.width;
  place.height = attributes.height;
  place.viewable = attributes.map_state == IsViewable;
  return place;
}

void X11Session::resize(XWindowId window, int width, int height) {
  XResizeWindow(display_, window, width, height);
  sync();
}

void X11Session::move(XWindowId window, int x, int y) {
  XMoveWindow(display_, window, x, y);
  sync();
}

void X11Session::send_delete_window(XWindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // That client does the closing, so the window may still exist on return.
  XSendEvent(display_, window, False, NoEventMask, &event);
  sync();
}

void X11Session::unmap(XWindowId window) {
  XUnmapWindow(display_, window);
  sync();
}

void X11Session::map(XWindowId window) {
  XMapWindow(display_, window);
  sync();
}

XWindowId X11Session::cover(int x, int y, int width, int height) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // placed as asked, above the others
  attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
  const Window window =
      XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(display_, window);
  sync();
  return window;
}

void X11Session::uncover(XWindowId cover_window) {
  XDestroyWindow(display_, cover_window);
  sync();
}

void X11Session::send_key(XWindowId window, const std::string& key_name) {
  const KeySym symbol = XStringToKeysym(key_name.c_str());
  XEvent event{};
  event.xkey.type = KeyPress;
  event.xkey.display = display_;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(display_);
  event.xkey.time = CurrentTime;
  event.xkey.x = event.xkey.y = 1;
  event.xkey.same_screen = True;
  event.xkey.keycode = XKeysymToKeycode(display_, symbol);
  // The event goes to clients that selected key events on the window; True lets it pass up to an
  // ancestor when none did.
  XSendEvent(display_, window, True, KeyPressMask, &event);
  event.xkey.type = KeyRelease;
  XSendEvent(display_, window, True, KeyReleaseMask, &event);
  sync();
}

Capture X11Session::capture_on_top(XWindowId window) {
  // While the grab lasts, no other client can restack windows between the raise and the read. The
  // sync at the end sends the buffered ungrab at once.
  XGrabServer(display_);
  {
    IgnoreGoneWindows guard(display_);
    XRaiseWindow(display_, window);
  }
  Capture picture = capture(window);
  XUngrabServer(display_);
  sync();
  return picture;
}

Capture X11Session::capture(XWindowId window) {
  IgnoreGoneWindows guard(display_);
  Capture capture;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return capture;
  // This fails for a window that is unmapped or reaches beyond the screen. The guard swallows the
  // X error, and the null image leads to an unfilled Capture.
  XImage* image =
      XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) return capture;
  capture.width = attributes.width;
  capture.height = attributes.height;
  capture.rgb.resize(static_cast<size_t>(capture.width) * capture.height * 3);
  // Moves a colour's bits down to bit 0 and scales them to 0..255. With mask 0xF800, shift is 11
  // and top is 31, so pixel 0x8000 gives 16 * 255 / 31 = 131. The zero test keeps the shift loop
  // from running forever.
  auto channel = [](unsigned long pixel, unsigned long mask) {
    if (mask == 0) return uint8_t{0};
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<uint8_t>(((pixel >> shift) & top) * 255 / top);
  };
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Rows follow each other without padding: at width 100, pixel x = 5, y = 2 starts at byte
      // (200 + 5) * 3 = 615.
      uint8_t* out = &capture.rgb[(static_cast<size_t>(y) * capture.width + x) * 3];
      out[0] = channel(pixel, image->red_mask);
      out[1] = channel(pixel, image->green_mask);
      out[2] = channel(pixel, image->blue_mask);
    }
  }
  XDestroyImage(image);
  return capture;
}

Capture X11Session::capture_root() { return capture(DefaultRootWindow(display_)); }

bool xdotool_key(XWindowId window, const std::vector<std::string>& keys) {
  std::string command = "xdotool key --window " + std::to_string(window);
  for (const auto& key : keys) command += " " + key;
  command += " 2>/dev/null";
  const int status = std::system(command.c_str());
  // If xdotool is not installed, the shell exits with 127, which counts as failure here.
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool xdotool_click(int x, int y) {
  const std::string command =
      "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 2>/dev/null";
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool wait_until(const std::function<bool()>& condition, const std::function<void()>& between,
                std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Runs before each check, so a caller can process its own events there. The condition is
    // tested at least once, even with a zero limit, and again after the last sleep before giving
    // up.
    if (between) between();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace dialwise::testing
