// TrueType fonts on 256-colour surfaces: loading at a pixel size, measuring and
// drawing code page 437 text with monochrome glyphs. Glyph images are cached per
// font handle, so redrawing the same reading renders nothing again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "screen/toolkit/surface.h"

namespace dialwise {

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Reads the whole file and opens its first face at the pixel size (em height).
  // Returns a positive handle, or 0 when the file cannot be read or opened.
  int32_t load(const std::string& path, int pixel_size);
  void release(int32_t handle);
  bool valid(int32_t handle) const;
  int height(int32_t handle) const;  // the pixel size
  int text_width(int32_t handle, const std::string& cp437);
  // Paints the text's whole box (font size high): foreground where a glyph covers,
  // background elsewhere; pixels outside the surface are skipped. The surface hears
  // of the box before (before_paint) and after (drawn) it is painted. Returns the box
  // painted, cut to the surface (empty when nothing was).
  PixelRect draw(int32_t handle, Surface& surface, int x, int y, const std::string& cp437);

  // How many glyph images have been rendered since the library was made: a redraw
  // of text already shown in the same font adds nothing.
  uint64_t glyph_renders() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dialwise
