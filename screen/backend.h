// What a window system must do for the screen facility. The facility holds all
// behaviour; a backend only shows what it is given and records what the user did.
// The freeglut backend is the real one; tests use a fake.
#pragma once

#include <string>

#include "core/errors.h"
#include "screen/surface.h"
#include "screen/text_grid.h"

namespace dialwise {

class Backend : public ErrorBox {
 public:
  // The screen changed (new grid or surface): the window takes this client size.
  virtual void screen_changed(int width, int height) = 0;
  // Draws the text grid now (automatic refresh of the text screen).
  virtual void display_text(const TextGrid& grid) = 0;
  // Draws this frame now, stretched to the window with linear filtering; reshapes
  // the window to the surface's aspect ratio when they differ.
  virtual void display_surface(const Surface& surface) = 0;
  virtual void set_title(const std::string& cp437) = 0;
  virtual void set_icon() = 0;
  virtual void centre() = 0;
  virtual int desktop_width() = 0;
  virtual int desktop_height() = 0;
  virtual bool window_exists() = 0;
  virtual void beep() = 0;
  // Lets the window system deliver its events (callbacks only record them).
  virtual void process_events() = 0;
  // The next key from the 15-key queue, or empty.
  virtual std::string take_key() = 0;
  // True once per size change made by the user, with the new client size.
  virtual bool take_resize(int& width, int& height) = 0;
  // True after the user closed the window.
  virtual bool close_requested() = 0;
};

}  // namespace dialwise
