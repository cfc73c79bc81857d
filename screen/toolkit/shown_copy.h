// The surface as the window last showed it. A frame redraws whole text boxes even
// where a reading changed one digit; held against this copy, each changed rectangle
// is narrowed to the pixels that really differ (or dropped), so the window converts
// and sends only those.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/toolkit/picture_changes.h"
#include "screen/toolkit/surface.h"

namespace dialwise {

class ShownCopy {
 public:
  // The changes narrowed to what differs from the copy, which then equals the surface.
  // Everything (or a surface of another size) is taken whole.
  PictureChanges narrow(const Surface& surface, PictureChanges changes);
  void forget() { pixels_.clear(); }

 private:
  int width_ = 0;
  std::vector<uint8_t> pixels_;
};

}  // namespace dialwise
