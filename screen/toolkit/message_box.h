// The program's message box: a small window of its own with the message lines and
// Yes/No (or one OK) button, shown modally while the rest of the program waits.
// Answered by a click on a button, by the keys Y or Enter (Yes, OK) and N or Esc
// (No, OK), or by closing it (No, OK). Its layout, picture and keys are plain code;
// each window backend shows it in a window of its own.
//
// Known limits: no keyboard focus cycling between the buttons; long lines are
// wrapped at spaces to 72 columns.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen/toolkit/cell_font.h"
#include "screen/toolkit/picture.h"

namespace dialwise {

enum class BoxKind { kYesNo, kOk };
enum class BoxChoice { kYes, kNo, kOk };

struct BoxButton {
  std::string label;
  BoxChoice choice;
  int x, y, width, height;
  bool contains(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

struct BoxLayout {
  int width = 0;
  int height = 0;
  int icon_x = 0;  // the round sign left of the text: "?" asks, "!" tells
  int icon_y = 0;
  BoxKind kind = BoxKind::kYesNo;
  int text_x = 0;
  int text_y = 0;
  std::vector<std::string> lines;  // code page 437 bytes
  std::vector<BoxButton> buttons;  // the first is the default
};

inline constexpr int kBoxCellWidth = 8;
inline constexpr int kBoxCellHeight = 16;
inline constexpr int kBoxIconSize = 32;

// The message split at its line ends and wrapped to the box's width.
std::vector<std::string> box_lines(const std::string& message);
BoxLayout layout_message_box(const std::string& message, BoxKind kind);
// The answer a key gives, if any.
std::optional<BoxChoice> box_choice_for_key(BoxKind kind, unsigned char key);
// The choice when the box is closed by its close button.
BoxChoice box_choice_when_closed(BoxKind kind);
// The box's picture; pressed is the index of a button held down, or -1.
RgbImage compose_message_box(const BoxLayout& layout, CellFont& font, int pressed);

}  // namespace dialwise
