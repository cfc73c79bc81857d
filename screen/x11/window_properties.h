// What the window tells the window manager and desktop: the title (the bytes as they
// are in WM_NAME, UTF-8 in _NET_WM_NAME, which desktops show), the icon, the owning
// process, the close button's protocol, the class, and a dialog's hints.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "screen/x11/x_connection.h"

namespace dialwise::window_properties {

// The code page 437 title: WM_NAME gets the bytes unchanged, _NET_WM_NAME its UTF-8.
void set_title(XConnection& x, Window window, const std::string& cp437);
// Images in _NET_WM_ICON layout: width, height, ARGB pixels, repeated.
void set_icon(XConnection& x, Window window, const uint32_t* words, size_t count);
// _NET_WM_PID, WM_CLASS and WM_DELETE_WINDOW: the window manager's close button then
// asks the program instead of destroying the window.
void set_identity(XConnection& x, Window window);
// A fixed-size dialog that belongs to an owner window (0 for none).
void set_dialog_hints(XConnection& x, Window window, Window owner, int width, int height);
// Where the program placed the window, for window managers that ask.
void set_position_hint(XConnection& x, Window window, int left, int top, int width, int height);

// The window's states in _NET_WM_STATE, for a window not yet mapped: the window
// manager reads them when it maps the window.
void set_initial_states(XConnection& x, Window window, bool fullscreen, bool above);
// One state on or off for a mapped window: the request to the root window that EWMH
// asks of clients, which the window manager carries out.
void request_state(XConnection& x, Window window, Atom state, bool on);

}  // namespace dialwise::window_properties
