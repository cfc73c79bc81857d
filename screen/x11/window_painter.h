// Puts the held picture on the window: one to one when the window has the picture's
// size, or stretched with a smooth filter when it has another size. Changed
// rectangles are put from the held picture. A scrolled band is moved on the server
// (XCopyArea) in a copy of the picture kept in a pixmap there, which no other window
// ever covers, and copied to the window from it: nothing is sent again, and the move
// brings no exposure reports to wake the program. Stretching is done by the server
// (RENDER's bilinear filter on that copy) or, when the server has no RENDER, here in
// software for the part of the window that changed.
//
// Known limits: the window's parts outside a stretched picture do not exist (the
// picture always fills the window); the software filter decodes each pixel it reads.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <memory>
#include <vector>

#include "screen/toolkit/picture_changes.h"
#include "screen/x11/smooth_scaling.h"
#include "screen/x11/window_picture.h"
#include "screen/x11/x_connection.h"

namespace dialwise {

class WindowPainter {
 public:
  WindowPainter(XConnection& x, Window window);
  ~WindowPainter();
  WindowPainter(const WindowPainter&) = delete;
  WindowPainter& operator=(const WindowPainter&) = delete;

  // The held picture changed as described: shows the change on a window of this size.
  void changed(X11WindowPicture& held, const PictureChanges& changes, int window_width,
               int window_height);
  // A part of the window needs its pixels again (it was covered, or the window grew).
  void expose(X11WindowPicture& held, const PixelRect& window_rect, int window_width,
              int window_height);

 private:
  bool one_to_one(const X11WindowPicture& held, int window_width, int window_height) const {
    return held.width() == window_width && held.height() == window_height;
  }
  // Brings the server's copy up to the held picture after the changes; false when it
  // had to be sent whole (it was not kept, or everything changed).
  bool update_server_copy(X11WindowPicture& held, const PictureChanges& changes);
  void prepare_scaling(X11WindowPicture& held, int window_width, int window_height);
  void paint_stretched(X11WindowPicture& held, const PixelRect& window_rect, int window_width,
                       int window_height);
  void paint_in_software(X11WindowPicture& held, const PixelRect& window_rect, int window_width,
                         int window_height);
  void release_server_copy();

  XConnection& x_;
  Window window_;
  GC gc_ = nullptr;  // no exposure reports: copies come from the pixmap, never covered

  // The server's copy of the picture, and the window as a RENDER picture.
  Pixmap pixmap_ = 0;
  int pixmap_width_ = 0;
  int pixmap_height_ = 0;
  bool pixmap_current_ = false;
  Picture source_ = 0;
  Picture target_ = 0;
  int scaled_for_width_ = 0;  // the window size the source's transform is for
  int scaled_for_height_ = 0;

  // Software stretching: the window-sized result and the samples of each axis.
  std::unique_ptr<X11WindowPicture> stretched_;
  AxisSamples across_;
  AxisSamples down_;
  std::vector<Rgb> colours_;           // the held picture's rows as colours, while painting
  std::vector<uint8_t> row_read_;      // which of them are read
  std::vector<Rgb> blended_;           // one row of the stretched part
  int samples_for_[4] = {0, 0, 0, 0};  // picture width, height, window width, height
};

}  // namespace dialwise
