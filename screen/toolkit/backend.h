// What a window system must do for the screen facility. The facility holds all
// behaviour and decides what is shown and what changed; a backend only shows the
// picture it is given, records what the user did and sleeps until something happens.
// Each window system has one (screen/x11/); tests use a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "identity/error_report.h"
#include "platform/waiting.h"
#include "screen/toolkit/picture_changes.h"
#include "screen/toolkit/surface.h"

namespace dialwise {

// A text screen's picture is stretched to whatever size the window has; a graphic
// surface also brings the window back to its shape when the user changed that.
enum class PictureKind { kTextGrid, kSurface };

class Backend : public ErrorBox {
 public:
  // The screen changed (new grid or surface): the window takes this client size.
  virtual void screen_changed(int width, int height) = 0;
  // Shows the picture (palette indices and palette), of which only `changes` differ
  // from what the window showed last; a backend that holds nothing yet, or a picture
  // of another size, takes all of it. Stretched to the window with a smooth filter.
  virtual void show_picture(const Surface& picture, const PictureChanges& changes,
                            PictureKind kind) = 0;
  virtual void set_title(const std::string& cp437) = 0;
  virtual void set_icon() = 0;
  virtual void centre() = 0;
  virtual int desktop_width() = 0;
  virtual int desktop_height() = 0;
  // The window exists (whether it is on screen or not).
  virtual bool window_exists() = 0;
  // The file of the system's monospace font (text cells, units, a new surface's
  // font); empty when the system has none.
  virtual std::string monospace_font_file() = 0;
  virtual void beep() = 0;
  // Full screen on the window's monitor, or the window as it was; above the other
  // windows or not. Asked before the window is shown, the window starts so.
  virtual void set_fullscreen(bool /*on*/) {}
  virtual void set_on_top(bool /*on*/) {}
  // Takes the events that have arrived; never waits.
  virtual void process_events() = 0;
  // Sleeps until an event arrives, one of `also` is ready (the program's own
  // descriptors or handles: the meter's port, the web's sockets, the request to end)
  // or timeout_ms have passed (below 0: no limit). A signal ends the sleep early, so
  // the caller can look at what it recorded.
  virtual void wait_for_events(int64_t timeout_ms, std::span<const platform::Waitable> also) = 0;
  // The next key from the 15-key queue, or empty.
  virtual std::string take_key() = 0;
  // Whether the queue holds a key (a wait must not sleep on it).
  virtual bool key_waiting() { return false; }
  // True once per size change made by the user, with the new client size.
  virtual bool take_resize(int& width, int& height) = 0;
  // True after the user closed the window or typed Ctrl+Break into it.
  virtual bool end_requested() = 0;
  // Called while a message box waits, after each event or early wake-up; it throws
  // ProgramEnd when the program is to end there and then.
  virtual void set_end_check(std::function<void()> check) = 0;
};

}  // namespace dialwise
