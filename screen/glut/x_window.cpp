// Window properties set through Xlib on freeglut's connection.
#include "screen/glut/x_window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <vector>

namespace dialwise::x_window {

// Sets window properties and hints through Xlib on a connection passed in by the caller. The two
// getters read the calling thread's current GLX context and give null and 0 when none is current.
// The other functions check for those values and then do nothing (is_viewable answers false), so
// the getters' results can be passed straight on.
XDisplay* current_display() { return glXGetCurrentDisplay(); }
XWindow current_window() { return glXGetCurrentDrawable(); }

void set_utf8_title(XDisplay* display, XWindow window, const std::string& utf8) {
  if (display == nullptr || window == 0) return;
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8_string = XInternAtom(display, "UTF8_STRING", False);
  // Format 8 counts bytes, so the length is the string's size without a terminator; "µV" counts as
  // 3.
  XChangeProperty(display, window, name, utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
}

void set_icon(XDisplay* display, XWindow window, const uint32_t* words, size_t count) {
  if (display == nullptr || window == 0 || count == 0) return;
  // Xlib passes 32-bit property items as longs, whatever their size.
  std::vector<long> items(words, words + count);
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  // The length counts 32-bit items, not bytes: one 16 x 16 image is 2 + 256 = 258.
  XChangeProperty(display, window, icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.data()),
                  static_cast<int>(items.size()));
}

void set_process_id(XDisplay* display, XWindow window) {
  if (display == nullptr || window == 0) return;
  // Widened to long because Xlib reads a format 32 item as a long; the address of a narrower pid_t
  // would not do.
  const long pid = static_cast<long>(getpid());
  const Atom atom = XInternAtom(display, "_NET_WM_PID", False);
  XChangeProperty(display, window, atom, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

void set_dialog_hints(XDisplay* display, XWindow window, XWindow owner, int width, int height) {
  if (display == nullptr || window == 0) return;
  if (owner != 0) XSetTransientForHint(display, window, owner);
  const Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, window, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PMinSize | PMaxSize;
  // Equal minimum and maximum sizes tell the window manager that the window can't be resized.
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

bool is_viewable(XDisplay* display, XWindow window) {
  if (display == nullptr || window == 0) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return false;
  // A mapped window with an unmapped ancestor is IsUnviewable, so this gives false for it too.
  return attributes.map_state == IsViewable;
}

void bell(XDisplay* display) {
  if (display == nullptr) return;
  XBell(display, 0);
  // XBell only queues the request; without the flush the sound could wait for later X traffic.
  XFlush(display);
}

void flush(XDisplay* display) {
  if (display != nullptr) XFlush(display);
}

}  // namespace dialwise::x_window
