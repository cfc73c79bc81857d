// One picture in an OpenGL context: the window's image as a texture, drawn as a
// single quad filling the viewport, stretched with linear filtering.
#pragma once

#include "screen/facility/picture.h"

namespace dialwise {

// One picture in the current OpenGL context, drawn over the whole viewport.
class GlPicture {
 public:
  GlPicture() = default;
  GlPicture(const GlPicture&) = delete;
  GlPicture& operator=(const GlPicture&) = delete;

  // Loads the image into the texture (made on first use in the current context).
  void upload(const RgbImage& image);
  // Draws the picture stretched to the viewport: texel for pixel when the viewport
  // has the picture's size, linearly filtered otherwise. Does nothing before upload.
  void draw(int viewport_width, int viewport_height) const;
  bool loaded() const { return width_ > 0; }
  // The context that held the texture is gone (its window was destroyed).
  void forget() { texture_ = 0; width_ = height_ = 0; }
  // Deletes the texture; the picture's context must be current.
  void release();

 private:
  unsigned texture_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace dialwise
