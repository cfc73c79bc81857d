// Line framing: CR ends a line, LF is nothing, every other byte is kept as it came
// (control bytes and 128..255 included) up to the length cap.
#include "meter/line_framing.h"

#include <algorithm>

namespace dialwise {
namespace {

constexpr char kCR = 13;
constexpr char kLF = 10;

// The bytes of a piece without CR, minus its LFs, appended as far as the cap allows.
void append_capped(std::string& partial, std::string_view piece) {
  for (size_t from = 0; from < piece.size() && partial.size() < kMaxLineBytes;) {
    const size_t lf = std::min(piece.find(kLF, from), piece.size());
    const size_t room = kMaxLineBytes - partial.size();
    partial.append(piece.substr(from, std::min(lf - from, room)));
    from = lf + 1;
  }
}

}  // namespace

void frame_lines(std::string& partial, std::string_view block, std::vector<std::string>& lines) {
  for (size_t cr = block.find(kCR); cr != std::string_view::npos; cr = block.find(kCR)) {
    append_capped(partial, block.substr(0, cr));
    lines.push_back(std::move(partial));
    partial.clear();
    block.remove_prefix(cr + 1);
  }
  append_capped(partial, block);
}

void frame_lf_lines(std::string& partial, bool& after_cr, std::string_view block,
                    std::vector<std::string>& lines) {
  for (const char byte : block) {
    const bool was_cr = after_cr;
    after_cr = byte == kCR;
    if (byte == kLF && was_cr) continue;
    if (byte == kCR || byte == kLF) {
      lines.push_back(std::move(partial));
      partial.clear();
    } else if (partial.size() < kMaxLineBytes) {
      partial.push_back(byte);
    }
  }
}

}  // namespace dialwise
