// Window properties through Xlib.
#include "screen/x11/window_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <vector>

#include "base/cp437.h"
#include "base/product.h"

namespace dialwise::window_properties {

void set_title(XConnection& x, Window window, const std::string& cp437) {
  Display* display = x.display();
  // WM_NAME as STRING with the bytes as they are: XStoreName would stop at a 0 byte.
  XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(cp437.data()),
                  static_cast<int>(cp437.size()));
  // Characters outside ASCII grow to several bytes in UTF-8, so the second property needs its own
  // length.
  const std::string utf8 = cp437_to_utf8(cp437);
  XChangeProperty(display, window, x.atoms().net_wm_name, x.atoms().utf8_string, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()),
                  static_cast<int>(utf8.size()));
}

// The count is in words, not images: one 16 by 16 icon is 2 + 256 = 258. A count of 0 leaves an
// icon set earlier in place.
void set_icon(XConnection& x, Window window, const uint32_t* words, size_t count) {
  if (count == 0) return;
  // Xlib passes 32-bit property items as longs, whatever their size.
  std::vector<long> items(words, words + count);
  XChangeProperty(x.display(), window, x.atoms().net_wm_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(items.data()),
                  static_cast<int>(items.size()));
}

void set_identity(XConnection& x, Window window) {
  Display* display = x.display();
  // Held as a long for the same reason as the icon's items: format 32 makes Xlib read a whole long
  // from this address.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, x.atoms().net_wm_pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  Atom protocols[] = {x.atoms().wm_delete_window};
  XSetWMProtocols(display, window, protocols, 1);
  XClassHint hint{};
  // XClassHint takes pointers to writable characters, so local strings supply them and stay alive
  // until XSetClassHint has returned.
  std::string name = "dialwise";
  std::string product = kProductName;
  hint.res_name = name.data();
  hint.res_class = product.data();
  XSetClassHint(display, window, &hint);
}

// The size hints written here replace the window's earlier ones entirely. A position hint
// therefore has to be set after this call, not before it, or it is lost.
void set_dialog_hints(XConnection& x, Window window, Window owner, int width, int height) {
  Display* display = x.display();
  if (owner != 0) XSetTransientForHint(display, window, owner);
  const Atom dialog = x.atoms().net_wm_window_type_dialog;
  XChangeProperty(display, window, x.atoms().net_wm_window_type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  hints->flags = PMinSize | PMaxSize;
  // Equal minimum and maximum sizes are how a window manager is told that the window cannot be
  // resized.
  hints->min_width = hints->max_width = width;
  hints->min_height = hints->max_height = height;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
}

void set_position_hint(XConnection& x, Window window, int left, int top, int width, int height) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr) return;
  long supplied = 0;
  // The present hints are read first and added to, so a dialog's fixed size survives. If the
  // window has none, the structure stays zeroed as XAllocSizeHints returned it.
  XGetWMNormalHints(x.display(), window, hints, &supplied);
  hints->flags |= PPosition | PSize;
  hints->x = left;
  hints->y = top;
  hints->width = width;
  hints->height = height;
  XSetWMNormalHints(x.display(), window, hints);
  XFree(hints);
}

void set_initial_states(XConnection& x, Window window, bool fullscreen, bool above) {
  Atom states[2];
  int count = 0;
  if (fullscreen) states[count++] = x.atoms().net_wm_state_fullscreen;
  if (above) states[count++] = x.atoms().net_wm_state_above;
  // With neither state wanted the property is removed, so that states left from an earlier call do
  // not apply at the next mapping.
  if (count == 0) {
    XDeleteProperty(x.display(), window, x.atoms().net_wm_state);
    return;
  }
  XChangeProperty(x.display(), window, x.atoms().net_wm_state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(states), count);
}

// Changing the property directly would not do for a mapped window, since the window manager owns
// it then. The message names the window but is sent to the root.
void request_state(XConnection& x, Window window, Atom state, bool on) {
  constexpr long kRemove = 0;
  constexpr long kAdd = 1;
  constexpr long kFromApplication = 1;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = x.atoms().net_wm_state;
  event.xclient.format = 32;
  event.xclient.data.l[0] = on ? kAdd : kRemove;
  event.xclient.data.l[1] = static_cast<long>(state);
  // One message can carry two states; 0 says that there is no second one.
  event.xclient.data.l[2] = 0;
  event.xclient.data.l[3] = kFromApplication;
  // These two masks are what EWMH prescribes, and they deliver the event to the client that
  // selected redirection on the root, which is the window manager.
  XSendEvent(x.display(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  // No reply is awaited, so without the flush the request could sit in Xlib's buffer until
  // something else sends it.
  XFlush(x.display());
}

}  // namespace dialwise::window_properties
