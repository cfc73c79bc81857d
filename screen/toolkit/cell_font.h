// The text screen's character cells: one coverage mask per code page 437 byte and
// cell size. Letters come from the system's monospace font through FreeType
// (monochrome, so cells stay crisp); the box-drawing, block and shade characters are
// drawn from their definitions so that neighbouring cells join without gaps.
//
// Known limits: glyphs the font lacks stay blank; no bold or underline.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace dialwise {

// Covered pixels of one cell, row by row: 1 where the character's foreground shows.
struct CellMask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> covered;
  bool at(int x, int y) const { return covered[static_cast<size_t>(y) * width + x] != 0; }
};

class CellFont {
 public:
  // Opens the font file (the window backend knows the system's monospace font).
  explicit CellFont(const std::string& font_path);
  ~CellFont();
  CellFont(const CellFont&) = delete;
  CellFont& operator=(const CellFont&) = delete;

  // False when no font file could be opened: letters then stay blank, the drawn
  // characters (lines, blocks, shades) still show.
  bool has_font() const;
  const std::string& font_path() const { return path_; }

  // The mask of a byte in a cell of this size; made once, then cached.
  const CellMask& mask(uint8_t byte, int cell_width, int cell_height);

 private:
  CellMask make_mask(uint8_t byte, int cell_width, int cell_height);
  void render_glyph(uint8_t byte, CellMask& mask);

  struct Face;
  std::unique_ptr<Face> face_;
  std::string path_;
  std::map<std::tuple<uint8_t, int, int>, CellMask> cache_;
};

// The characters drawn from their definitions rather than the font (176-223).
bool is_drawn_character(uint8_t byte);

}  // namespace dialwise
