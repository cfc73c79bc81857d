// The message box: its layout, its picture and the keys that answer it.
#include "screen/toolkit/message_box.h"

#include <algorithm>

#include "base/cp437.h"

namespace dialwise {
namespace {

// Turns a message into a dialog picture and maps keys or closing to an answer. The message is
// split into lines, the layout places lines and buttons in pixels, and the composer paints from
// that layout without measuring again, so a layout has to exist before a picture can be made.
// Button rectangles in the layout serve both painting and hit testing. The functions keep no state
// between calls, so a pressed button is shown by composing again with its index.
constexpr int kMaxColumns = 72;
constexpr int kPadding = 16;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 12;
constexpr int kIconGap = 14;
constexpr int kMinWidth = 300;

constexpr Rgb kBackground{240, 240, 240};
constexpr Rgb kText{0, 0, 0};
constexpr Rgb kButtonFace{225, 225, 225};
constexpr Rgb kButtonPressed{204, 228, 247};
constexpr Rgb kButtonBorder{173, 173, 173};
constexpr Rgb kDefaultBorder{0, 120, 215};
constexpr Rgb kAskSign{0, 120, 215};
constexpr Rgb kTellSign{196, 43, 28};
constexpr Rgb kSignMark{255, 255, 255};

struct KeyChoice {
  BoxKind kind;
  unsigned char key;
  BoxChoice choice;
};

// Matching is exact, so both letter cases are listed; 27 is Esc. Space answers only the one-button
// box.
constexpr KeyChoice kKeyChoices[] = {
    // clang-format off
    {BoxKind::kYesNo, 'y', BoxChoice::kYes}, {BoxKind::kYesNo, 'Y', BoxChoice::kYes},
    {BoxKind::kYesNo, '\r', BoxChoice::kYes}, {BoxKind::kYesNo, 'n', BoxChoice::kNo},
    {BoxKind::kYesNo, 'N', BoxChoice::kNo},  {BoxKind::kYesNo, 27, BoxChoice::kNo},
    {BoxKind::kOk, '\r', BoxChoice::kOk},    {BoxKind::kOk, 27, BoxChoice::kOk},
    {BoxKind::kOk, ' ', BoxChoice::kOk},     {BoxKind::kOk, 'o', BoxChoice::kOk},
    {BoxKind::kOk, 'O', BoxChoice::kOk},
    // clang-format on
};

// The four bands lie inside the rectangle, so a thicker frame does not enlarge the button.
void frame_rect(RgbImage& image, int x, int y, int w, int h, int thickness, Rgb colour) {
  image.fill_rect(x, y, w, thickness, colour);
  image.fill_rect(x, y + h - thickness, w, thickness, colour);
  image.fill_rect(x, y, thickness, h, colour);
  image.fill_rect(x + w - thickness, y, thickness, h, colour);
}

Rgb blend(Rgb under, Rgb over, double amount) {
  auto channel = [&](uint8_t a, uint8_t b) {
    return static_cast<uint8_t>(a + (b - a) * amount + 0.5);
  };
  return {channel(under.r, over.r), channel(under.g, over.g), channel(under.b, over.b)};
}

// A round sign with a white mark from the font: smooth edge from 4x4 samples a pixel.
void draw_sign(RgbImage& image, CellFont& font, int x0, int y0, Rgb colour, uint8_t mark) {
  const double radius = kBoxIconSize / 2.0;
  for (int y = 0; y < kBoxIconSize; ++y) {
    for (int x = 0; x < kBoxIconSize; ++x) {
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          // Samples sit at the centres of quarter pixels (0.125, 0.375, 0.625, 0.875), measured
          // from the middle of the sign.
          const double dx = x + (sx + 0.5) / 4 - radius, dy = y + (sy + 0.5) / 4 - radius;
          inside += dx * dx + dy * dy <= radius * radius;
        }
      }
      // Pixels with no sample inside are left alone, so the background shows around the circle.
      if (inside > 0)
        image.set(x0 + x, y0 + y, blend(image.pixel(x0 + x, y0 + y), colour, inside / 16.0));
    }
  }
  // The mark's cell is 16 by 28, so offsets of 8 and 2 centre it in the 32-pixel sign.
  const CellMask& glyph = font.mask(mark, kBoxIconSize / 2, kBoxIconSize - 4);
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (glyph.at(x, y)) image.set(x0 + kBoxIconSize / 4 + x, y0 + 2 + y, kSignMark);
}

}  // namespace

// An empty message still gives one empty line, and a trailing line end adds an empty last line.
std::vector<std::string> box_lines(const std::string& message) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = message.find('\n', start);
    std::string line = message.substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (static_cast<int>(line.size()) > kMaxColumns) {
      // The search includes index 72, so a space just after 72 full columns still counts. A space
      // at index 0 would yield an empty line, so the text is cut hard instead.
      size_t cut = line.rfind(' ', kMaxColumns);
      if (cut == std::string::npos || cut == 0) cut = kMaxColumns;
      lines.push_back(line.substr(0, cut));
      // Only the space at the break is dropped. Eighty characters without spaces become 72 and 8.
      line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

BoxLayout layout_message_box(const std::string& message, BoxKind kind) {
  BoxLayout layout;
  layout.lines = box_lines(message);
  size_t columns = 0;
  for (const auto& line : layout.lines) columns = std::max(columns, line.size());

  std::vector<std::pair<std::string, BoxChoice>> labels;
  if (kind == BoxKind::kYesNo) {
    labels = {{"Yes", BoxChoice::kYes}, {"No", BoxChoice::kNo}};
  } else {
    labels = {{"OK", BoxChoice::kOk}};
  }
  // There is no gap after the last button: two take 188 pixels, one takes 88.
  const int buttons_width =
      static_cast<int>(labels.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
  const int text_width = static_cast<int>(columns) * kBoxCellWidth;
  layout.kind = kind;
  layout.icon_x = kPadding;
  layout.icon_y = kPadding;
  layout.text_x = kPadding + kBoxIconSize + kIconGap;
  layout.text_y = kPadding;
  // Text starts at 62, so up to 27 columns fit the minimum of 300; 72 columns need 654.
  layout.width =
      std::max({kMinWidth, layout.text_x + text_width + kPadding, buttons_width + 2 * kPadding});
  // One or two lines take no more height than the sign; three raise it to 48.
  const int text_height =
      std::max(kBoxIconSize, static_cast<int>(layout.lines.size()) * kBoxCellHeight);
  const int buttons_y = kPadding + text_height + kPadding;
  layout.height = buttons_y + kButtonHeight + kPadding;
  // Centres the row: in a 300-pixel box, Yes starts at 56 and No at 156.
  int x = (layout.width - buttons_width) / 2;
  for (const auto& [label, choice] : labels) {
    layout.buttons.push_back({label, choice, x, buttons_y, kButtonWidth, kButtonHeight});
    x += kButtonWidth + kButtonGap;
  }
  return layout;
}

// Gives no value for a key not listed for this kind, such as 'y' in an OK box.
std::optional<BoxChoice> box_choice_for_key(BoxKind kind, unsigned char key) {
  for (const auto& entry : kKeyChoices) {
    if (entry.kind == kind && entry.key == key) return entry.choice;
  }
  return std::nullopt;
}

// Closing gives the same answer as Esc.
BoxChoice box_choice_when_closed(BoxKind kind) {
  return kind == BoxKind::kYesNo ? BoxChoice::kNo : BoxChoice::kOk;
}

RgbImage compose_message_box(const BoxLayout& layout, CellFont& font, int pressed) {
  RgbImage image(layout.width, layout.height);
  // The background must come before the sign, whose edge blends with the pixels already there.
  image.fill_rect(0, 0, layout.width, layout.height, kBackground);
  const bool asks = layout.kind == BoxKind::kYesNo;
  draw_sign(image, font, layout.icon_x, layout.icon_y, asks ? kAskSign : kTellSign,
            asks ? '?' : '!');
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    draw_cell_text(image, font, layout.text_x, layout.text_y + static_cast<int>(i) * kBoxCellHeight,
                   kBoxCellWidth, kBoxCellHeight, layout.lines[i], kText, kBackground);
  }
  for (size_t i = 0; i < layout.buttons.size(); ++i) {
    const BoxButton& button = layout.buttons[i];
    // The signed comparison lets -1 match no button.
    const Rgb face = static_cast<int>(i) == pressed ? kButtonPressed : kButtonFace;
    image.fill_rect(button.x, button.y, button.width, button.height, face);
    // The thicker border marks the first button, whose choice is also what Enter gives.
    if (i == 0) {
      frame_rect(image, button.x, button.y, button.width, button.height, 2, kDefaultBorder);
    } else {
      frame_rect(image, button.x, button.y, button.width, button.height, 1, kButtonBorder);
    }
    // "Yes" is 24 pixels wide, so it starts 32 pixels into the button.
    const int label_width = static_cast<int>(button.label.size()) * kBoxCellWidth;
    draw_cell_text(image, font, button.x + (button.width - label_width) / 2,
                   button.y + (button.height - kBoxCellHeight) / 2, kBoxCellWidth, kBoxCellHeight,
                   button.label, kText, face);
  }
  return image;
}

}  // namespace dialwise
