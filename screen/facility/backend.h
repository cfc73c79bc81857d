// What a window system must do for the screen facility. The facility holds all
// behaviour and decides when something is shown; a backend only draws what it is
// given and records what the user did. Each window system has one (screen/glut/);
// tests use a fake.
#pragma once

#include <string>

#include "core/identity/error_report.h"
#include "screen/facility/surface.h"
#include "screen/facility/text_grid.h"

namespace dialwise {

class Backend : public ErrorBox {
 public:
  // The screen changed (new grid or surface): the window takes this client size.
  virtual void screen_changed(int width, int height) = 0;
  // Draws the text grid now (automatic refresh of the text screen). Called only when
  // the grid changed since it was last shown.
  virtual void display_text(const TextGrid& grid) = 0;
  // Draws this frame now, stretched to the window with linear filtering; reshapes
  // the window to the surface's aspect ratio when they differ. Called only when the
  // frame changed since it was last shown.
  virtual void display_surface(const Surface& surface) = 0;
  virtual void set_title(const std::string& cp437) = 0;
  virtual void set_icon() = 0;
  virtual void centre() = 0;
  virtual int desktop_width() = 0;
  virtual int desktop_height() = 0;
  virtual bool window_exists() = 0;
  // The file of the system's monospace font (text cells, units, a new surface's
  // font); empty when the system has none.
  virtual std::string monospace_font_file() = 0;
  virtual void beep() = 0;
  // Lets the window system deliver its events (callbacks only record them).
  virtual void process_events() = 0;
  // The next key from the 15-key queue, or empty.
  virtual std::string take_key() = 0;
  // True once per size change made by the user, with the new client size.
  virtual bool take_resize(int& width, int& height) = 0;
  // True after the user closed the window.
  virtual bool close_requested() = 0;
  // The error boxes (ErrorBox) are modal loops of the backend's own: each pass asks
  // platform::end_requested(), and an end asked for from outside answers the box as
  // its close button does (No, or OK).
};

}  // namespace dialwise
