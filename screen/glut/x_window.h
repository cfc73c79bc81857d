// The few things freeglut cannot say to the X server about a window: the UTF-8
// title desktops show, the icon, the owning process, dialog hints, whether the
// window is on screen, and the bell. Used by the freeglut backend and its error box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct _XDisplay;

namespace dialwise::x_window {

using XDisplay = struct ::_XDisplay;
using XWindow = unsigned long;

// The X connection and window of the current OpenGL context (freeglut's own).
XDisplay* current_display();
XWindow current_window();

void set_utf8_title(XDisplay* display, XWindow window, const std::string& utf8);
// Images in _NET_WM_ICON layout: width, height, ARGB pixels, repeated.
void set_icon(XDisplay* display, XWindow window, const uint32_t* words, size_t count);
// _NET_WM_PID, so that tools and desktops find the window of a process.
void set_process_id(XDisplay* display, XWindow window);
// A fixed-size dialog that belongs to an owner window (0 for none).
void set_dialog_hints(XDisplay* display, XWindow window, XWindow owner, int width, int height);
// True when the window is mapped and viewable.
bool is_viewable(XDisplay* display, XWindow window);
void bell(XDisplay* display);
void flush(XDisplay* display);

}  // namespace dialwise::x_window
