// Full screen and always on top, as a window manager that honours EWMH carries them
// out: openbox on an X server of the test's own. --fullscreen and --on-top put the
// states in the window's _NET_WM_STATE and the window covers the screen; F11 takes
// full screen away and gives it back, and the layout follows each size; the pointer
// hides over the full screen until it moves.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/meter_sim.h"
#include "tests/support/program_run.h"
#include "tests/support/x_server.h"

// Xlib last: its macros (None, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

extern char** environ;

namespace dialwise::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// openbox on $DISPLAY for the test's life.
class WindowManager {
 public:
  WindowManager() {
    char* argv[] = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The test's own view of the server: the window manager's mark on the root window,
// the program's window wherever the manager put it, its states and size.
class ServerView {
 public:
  ServerView() : display_(XOpenDisplay(nullptr)) {}
  ~ServerView() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }
  bool manager_running() {
    return !atoms(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
  }
  // The window with this _NET_WM_PID, at any depth (a manager reparents it).
  Window window_of(long pid) { return find(DefaultRootWindow(display_), pid); }
  std::set<std::string> states(Window window) {
    std::set<std::string> names;
    for (unsigned long atom : atoms(window, "_NET_WM_STATE", XA_ATOM)) {
      char* name = XGetAtomName(display_, atom);
      if (name != nullptr) names.insert(name);
      XFree(name);
    }
    return names;
  }
  std::string title(Window window) {
    char* name = nullptr;
    std::string text;
    if (XFetchName(display_, window, &name) && name != nullptr) text = name;
    XFree(name);
    return text;
  }
  // Pixels of ink right of x (the digits, bright or dimmed, end further right on a
  // wider window).
  int ink_right_of(Window window, int x) {
    const auto [width, height] = size(window);
    if (width <= x) return 0;
    XImage* image = XGetImage(display_, window, x, 0, static_cast<unsigned>(width - x),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    int n = 0;
    for (int yy = 0; yy < image->height; ++yy) {
      for (int xx = 0; xx < image->width; ++xx) n += XGetPixel(image, xx, yy) != 0;
    }
    XDestroyImage(image);
    return n;
  }
  // A key pressed and released in the window, sent to it as the server would.
  void send_key(Window window, const char* name) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
    for (int type : {KeyPress, KeyRelease}) {
      XEvent event{};
      event.xkey.type = type;
      event.xkey.display = display_;
      event.xkey.window = window;
      event.xkey.root = DefaultRootWindow(display_);
      event.xkey.keycode = code;
      event.xkey.same_screen = True;
      XSendEvent(display_, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync(display_, False);
  }
  // Whether the pointer shows nothing: every pixel of its picture transparent.
  bool pointer_hidden() {
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (image == nullptr) return false;
    bool clear = true;
    for (int i = 0; i < image->width * image->height; ++i) {
      clear = clear && (image->pixels[i] >> 24) == 0;
    }
    XFree(image);
    return clear;
  }
  std::pair<int, int> size(Window window) {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, window, &a);
    return {a.width, a.height};
  }

 private:
  std::vector<unsigned long> atoms(Window window, const char* property, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 64, False,
                           type, &actual, &format, &items, &remaining, &data) == Success &&
        actual == type && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + items);
    }
    if (data != nullptr) XFree(data);
    return out;
  }
  Window find(Window window, long pid) {
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    long found = -1;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1,
                           False, XA_CARDINAL, &actual, &format, &items, &remaining,
                           &data) == Success &&
        items == 1) {
      found = static_cast<long>(*reinterpret_cast<const unsigned long*>(data));
    }
    if (data != nullptr) XFree(data);
    if (found == pid) return window;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window result = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && result == 0; ++i) result = find(children[i], pid);
      if (children != nullptr) XFree(children);
    }
    return result;
  }

  ::Display* display_;
};

TEST(WindowState, FullScreenAndOnTopUnderAWindowManager) {
  XServer server({}, "1280x1024x24");
  ASSERT_FALSE(server.display().empty());
  WindowManager manager;
  ASSERT_TRUE(manager.started());
  ServerView x;
  ASSERT_TRUE(x.ok());
  ASSERT_TRUE(wait_until([&] { return x.manager_running(); }, [] {}, seconds(10)));

  MeterSim sim({"--stdin", "--rate", "50"}, true);
  ASSERT_FALSE(sim.device().empty());
  ProgramOptions options;
  options.args = {sim.device(), "-nolog", "--fullscreen", "--on-top"};
  ProgramRun run(options);
  // The window is the manager's child: found by its process wherever it lies.
  Window window = 0;
  ASSERT_TRUE(
      wait_until([&] { return (window = x.window_of(run.pid())) != 0; }, [] {}, seconds(10)))
      << run.error_output();
  sim.feed("+1.2345E+0 VDC\n");
  ASSERT_TRUE(wait_until([&] { return x.title(window).ends_with("+1.2345V"); }, [] {}, seconds(10)))
      << x.title(window);
  const auto full_and_above = [&] {
    const std::set<std::string> s = x.states(window);
    return s.count("_NET_WM_STATE_FULLSCREEN") == 1 && s.count("_NET_WM_STATE_ABOVE") == 1;
  };
  EXPECT_TRUE(wait_until(
      full_and_above, [] {}, seconds(10)));
  EXPECT_TRUE(
      wait_until([&] { return x.size(window) == std::make_pair(1280, 1024); }, [] {}, seconds(10)))
      << run.error_output();

  // F11: back to a window, still on top; again: full screen.
  x.send_key(window, "F11");
  EXPECT_TRUE(wait_until(
      [&] {
        const std::set<std::string> s = x.states(window);
        return s.count("_NET_WM_STATE_FULLSCREEN") == 0 && s.count("_NET_WM_STATE_ABOVE") == 1;
      },
      [] {}, seconds(10)));
  EXPECT_TRUE(wait_until([&] { return x.size(window).first < 1280; }, [] {}, seconds(10)))
      << x.size(window).first << "x" << x.size(window).second << " " << x.title(window);
  x.send_key(window, "F11");
  EXPECT_TRUE(wait_until(
      full_and_above, [] {}, seconds(10)));
  EXPECT_TRUE(
      wait_until([&] { return x.size(window) == std::make_pair(1280, 1024); }, [] {}, seconds(10)))
      << run.error_output();
  // The layout fills the screen: the units, right of the digits at 0.7 of the width,
  // lie beyond the 960 columns a window of three quarters of the screen has.
  EXPECT_TRUE(wait_until([&] { return x.ink_right_of(window, 960) > 500; }, [] {}, seconds(10)))
      << run.error_output();

  // Over the full screen the pointer hides once it has not moved for a while, and a
  // movement brings it back.
  ASSERT_EQ(std::system("xdotool mousemove 640 512"), 0);
  EXPECT_TRUE(wait_until([&] { return x.pointer_hidden(); }, [] {}, seconds(10)));
  ASSERT_EQ(std::system("xdotool mousemove 700 600"), 0);
  EXPECT_TRUE(wait_until([&] { return !x.pointer_hidden(); }, [] {}, seconds(10)));

  x.send_key(window, "Escape");
  EXPECT_EQ(run.wait_exit(), 0);
}

}  // namespace
}  // namespace dialwise::testing
