// TrueType text on 256-colour surfaces through FreeType: the fonts by handle, their
// monochrome glyph images cached per code page 437 byte, the width rule and the box
// a text paints.
#include "screen/toolkit/font_library.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <vector>

#include "base/cp437.h"

namespace dialwise {
namespace {

// Real fonts are a few megabytes at most; a larger "file" (a device, a runaway
// path) is not read to the end of memory.
constexpr size_t kMaxFontFileBytes = 64u << 20;

// Monochrome images, hinted for monochrome output; measuring uses the same metrics.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_MONO;

// A stretch of covered pixels on one row of a glyph's image.
struct Run {
  int row = 0;
  int column = 0;
  int length = 0;
};

struct Glyph {
  int advance = 0;  // whole pixels
  int left = 0;     // from the pen to the image's first column
  int top = 0;      // from the baseline up to the image's first row
  int width = 0;
  int rows = 0;
  // The covered pixels as stretches, row by row: a digit's segments are a few long
  // ones, so a glyph is painted with a few fills instead of a test per pixel.
  std::vector<Run> runs;
  FT_UInt index = 0;
};

struct Font {
  std::vector<unsigned char> data;  // FreeType reads the face from here while it lives
  FT_Face face = nullptr;
  int size = 0;
  int baseline = 0;  // pixels from the box top down to the baseline
  bool kerning = false;
  std::array<std::unique_ptr<Glyph>, 256> glyphs;  // by code page 437 byte, made on first use

  ~Font() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

bool read_whole_file(const std::string& path, std::vector<unsigned char>& data) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> chunk(1 << 16);
  for (;;) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<size_t>(in.gcount());
    data.insert(data.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
    if (data.size() > kMaxFontFileBytes) return false;
    if (!in) break;
  }
  return !in.bad() && !data.empty();
}

// Takes the covered pixels of FreeType's bitmap as stretches per row. Outlines come as
// 1-bit rows; a gray embedded bitmap counts as covered from half intensity on.
void copy_coverage(const FT_Bitmap& bitmap, Glyph& glyph) {
  glyph.width = static_cast<int>(bitmap.width);
  glyph.rows = static_cast<int>(bitmap.rows);
  glyph.runs.clear();
  if (bitmap.buffer == nullptr) return;
  const int pitch = std::abs(bitmap.pitch);
  for (int row = 0; row < glyph.rows; ++row) {
    // A negative pitch stores the rows bottom-up.
    const unsigned char* line =
        bitmap.buffer + static_cast<size_t>(bitmap.pitch >= 0 ? row : glyph.rows - 1 - row) * pitch;
    auto covered = [&](int column) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return ((line[column >> 3] >> (7 - (column & 7))) & 1) != 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) return line[column] >= 128;
      return false;
    };
    for (int column = 0; column < glyph.width;) {
      if (!covered(column)) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < glyph.width && covered(column)) ++column;
      glyph.runs.push_back({row, start, column - start});
    }
  }
}

int whole_pixels(FT_Pos value_26_6) { return static_cast<int>((value_26_6 + 32) >> 6); }

}  // namespace

struct FontLibrary::Impl {
  FT_Library library = nullptr;
  std::map<int32_t, std::unique_ptr<Font>> fonts;
  int32_t next_handle = 1;
  uint64_t renders = 0;

  Font* find(int32_t handle) {
    auto it = fonts.find(handle);
    return it == fonts.end() ? nullptr : it->second.get();
  }

  const Glyph& glyph(Font& font, unsigned char byte) {
    std::unique_ptr<Glyph>& slot = font.glyphs[byte];
    if (slot) return *slot;
    slot = std::make_unique<Glyph>();
    Glyph& glyph = *slot;
    // Index 0 is the font's missing-glyph shape, used for characters it lacks.
    glyph.index = FT_Get_Char_Index(font.face, cp437_to_unicode(byte));
    ++renders;
    if (FT_Load_Glyph(font.face, glyph.index, kLoadFlags) != 0) return glyph;  // drawn as nothing
    const FT_GlyphSlot loaded = font.face->glyph;
    glyph.advance = whole_pixels(loaded->advance.x);
    glyph.left = loaded->bitmap_left;
    glyph.top = loaded->bitmap_top;
    copy_coverage(loaded->bitmap, glyph);
    return glyph;
  }

  int kerning(const Font& font, FT_UInt left, FT_UInt right) {
    if (!font.kerning) return 0;
    FT_Vector delta{0, 0};
    if (FT_Get_Kerning(font.face, left, right, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return whole_pixels(delta.x);
  }

  int width(Font& font, const std::string& text) {
    int total = 0;
    FT_UInt previous = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const Glyph& g = glyph(font, static_cast<unsigned char>(text[i]));
      if (i > 0) total += kerning(font, previous, g.index);
      previous = g.index;
      if (i + 1 < text.size()) {
        total += g.advance;
      } else {
        // The last glyph's image may reach past its advance (or start left of the
        // pen): the box grows so that nothing of it is cut off on the right.
        int last = std::max({g.advance, g.width, g.width + g.left});
        if (g.left < 0) last += -g.left;
        total += last;
      }
    }
    return total;
  }
};

FontLibrary::FontLibrary() : impl_(std::make_unique<Impl>()) {
  if (FT_Init_FreeType(&impl_->library) != 0) impl_->library = nullptr;  // every load then gives 0
}

FontLibrary::~FontLibrary() {
  impl_->fonts.clear();  // faces go before the library that made them
  if (impl_->library != nullptr) FT_Done_FreeType(impl_->library);
}

int32_t FontLibrary::load(const std::string& path, int pixel_size) {
  if (impl_->library == nullptr || pixel_size < 1) return 0;
  auto font = std::make_unique<Font>();
  if (!read_whole_file(path, font->data)) return 0;
  if (FT_New_Memory_Face(impl_->library, font->data.data(), static_cast<FT_Long>(font->data.size()),
                         0, &font->face) != 0) {
    font->face = nullptr;
    return 0;
  }
  if (FT_Set_Pixel_Sizes(font->face, 0, static_cast<FT_UInt>(pixel_size)) != 0) return 0;
  font->size = pixel_size;
  font->kerning = FT_HAS_KERNING(font->face);
  // The baseline sits where the ascender falls when the line height is scaled to
  // the box height (both in 26.6 at this size).
  const FT_Size_Metrics& metrics = font->face->size->metrics;
  font->baseline =
      metrics.height > 0
          ? static_cast<int>(std::lround(static_cast<double>(metrics.ascender) * pixel_size /
                                         static_cast<double>(metrics.height)))
          : whole_pixels(metrics.ascender);
  const int32_t handle = impl_->next_handle++;
  impl_->fonts[handle] = std::move(font);
  return handle;
}

void FontLibrary::release(int32_t handle) { impl_->fonts.erase(handle); }

bool FontLibrary::valid(int32_t handle) const { return impl_->fonts.count(handle) != 0; }

int FontLibrary::height(int32_t handle) const {
  const Font* font = impl_->find(handle);
  return font == nullptr ? 0 : font->size;
}

int FontLibrary::text_width(int32_t handle, const std::string& cp437) {
  Font* font = impl_->find(handle);
  return font == nullptr ? 0 : impl_->width(*font, cp437);
}

PixelRect FontLibrary::draw(int32_t handle, Surface& surface, int x, int y,
                            const std::string& cp437) {
  Font* font = impl_->find(handle);
  if (font == nullptr || cp437.empty()) return {};
  const int box_width = impl_->width(*font, cp437);
  // The box, clipped to the surface; 64-bit so far-off positions cannot overflow.
  const int64_t box_left = x;
  const int64_t box_top = y;
  const int64_t box_right = box_left + box_width;  // exclusive
  const int64_t box_bottom = box_top + font->size;
  const int64_t left = std::max<int64_t>(box_left, 0);
  const int64_t top = std::max<int64_t>(box_top, 0);
  const int64_t right = std::min<int64_t>(box_right, surface.width);
  const int64_t bottom = std::min<int64_t>(box_bottom, surface.height);
  if (left >= right || top >= bottom) return {};

  const PixelRect box{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                      static_cast<int>(bottom - top)};
  surface.before_paint(box);
  for (int64_t row = top; row < bottom; ++row) {
    uint8_t* line = &surface.at(0, static_cast<int>(row));
    std::fill(line + left, line + right, surface.background);
  }
  surface.drawn(box);

  int64_t pen = box_left;
  FT_UInt previous = 0;
  for (size_t i = 0; i < cp437.size(); ++i) {
    const Glyph& g = impl_->glyph(*font, static_cast<unsigned char>(cp437[i]));
    if (i > 0) pen += impl_->kerning(*font, previous, g.index);
    previous = g.index;
    const int64_t image_left = pen + g.left;
    const int64_t image_top = box_top + font->baseline - g.top;
    // Each stretch of the image, cut to the box.
    for (const Run& run : g.runs) {
      const int64_t row = image_top + run.row;
      if (row < top || row >= bottom) continue;
      const int64_t from_x = std::max(image_left + run.column, left);
      const int64_t to_x = std::min(image_left + run.column + run.length, right);
      if (from_x >= to_x) continue;
      uint8_t* line = &surface.at(0, static_cast<int>(row));
      std::fill(line + from_x, line + to_x, surface.foreground);
    }
    pen += g.advance;
  }
  return box;
}

uint64_t FontLibrary::glyph_renders() const { return impl_->renders; }

}  // namespace dialwise
