// The message box's lines, layout, keys and picture, without a window.
#include "screen/toolkit/message_box.h"

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace dialwise {
namespace {

TEST(MessageBox, LinesSplitAtLineEndsAndWrapAtSpaces) {
  EXPECT_EQ(
      box_lines("creating the reading log\nPermission denied\nContinue?"),
      (std::vector<std::string>{"creating the reading log", "Permission denied", "Continue?"}));
  // A carriage return and line feed count as one line end, with neither an empty line nor a stray
  // \r left over.
  EXPECT_EQ(box_lines("a\r\nb"), (std::vector<std::string>{"a", "b"}));
  // Together 60 + 1 + 30 = 91 characters pass the limit of 72, so the line breaks at the space,
  // which belongs to neither part.
  const std::string words = std::string(60, 'x') + " " + std::string(30, 'y');
  EXPECT_EQ(box_lines(words),
            (std::vector<std::string>{std::string(60, 'x'), std::string(30, 'y')}));
  // With no space to break at, the text is cut hard at 72 characters and the remaining 28 follow.
  // Nothing is lost.
  const std::string path(100, 'p');
  EXPECT_EQ(box_lines(path),
            (std::vector<std::string>{std::string(72, 'p'), std::string(28, 'p')}));
}

TEST(MessageBox, LayoutHoldsTheTextAndItsButtons) {
  const BoxLayout ask = layout_message_box("step\nPermission denied\nContinue?", BoxKind::kYesNo);
  ASSERT_EQ(ask.buttons.size(), 2u);
  EXPECT_EQ(ask.buttons[0].label, "Yes");
  EXPECT_EQ(ask.buttons[1].label, "No");
  EXPECT_EQ(ask.buttons[0].choice, BoxChoice::kYes);
  EXPECT_EQ(ask.buttons[1].choice, BoxChoice::kNo);
  const BoxLayout tell = layout_message_box("Cannot find dynamic library file", BoxKind::kOk);
  ASSERT_EQ(tell.buttons.size(), 1u);
  EXPECT_EQ(tell.buttons[0].label, "OK");
  // A single line of 72 characters, the longest box_lines lets through, puts the width check under
  // the most strain.
  const BoxLayout wide = layout_message_box(std::string(72, 'w'), BoxKind::kOk);
  for (const BoxLayout* layout : {&ask, &tell, &wide}) {
    // The first pixel row below the text. Buttons may start there but not higher, or they would
    // cover the last line.
    const int text_bottom =
        layout->text_y + static_cast<int>(layout->lines.size()) * kBoxCellHeight;
    // The longest line decides the width needed, and the text's left offset counts towards it.
    size_t columns = 0;
    for (const auto& line : layout->lines) columns = std::max(columns, line.size());
    EXPECT_LE(layout->text_x + static_cast<int>(columns) * kBoxCellWidth, layout->width);
    for (const auto& button : layout->buttons) {
      EXPECT_GE(button.y, text_bottom);
      EXPECT_GE(button.x, 0);
      EXPECT_LE(button.x + button.width, layout->width);
      EXPECT_LE(button.y + button.height, layout->height);
    }
  }
}

TEST(MessageBox, KeysAndTheCloseButtonAnswer) {
  struct Case {
    BoxKind kind;
    unsigned char key;
    // An empty choice means the key is not an answer and the box stays open.
    std::optional<BoxChoice> choice;
  };
  // Enter picks the default button and Escape (27) gives the same answer as closing the box. With
  // only an OK button both lead to kOk, and letters do nothing.
  const Case cases[] = {
      // clang-format off
      {BoxKind::kYesNo, 'y', BoxChoice::kYes}, {BoxKind::kYesNo, 'Y', BoxChoice::kYes},
      {BoxKind::kYesNo, '\r', BoxChoice::kYes}, {BoxKind::kYesNo, 'n', BoxChoice::kNo},
      {BoxKind::kYesNo, 'N', BoxChoice::kNo},  {BoxKind::kYesNo, 27, BoxChoice::kNo},
      {BoxKind::kYesNo, 'x', std::nullopt},    {BoxKind::kYesNo, ' ', std::nullopt},
      {BoxKind::kOk, '\r', BoxChoice::kOk},    {BoxKind::kOk, 27, BoxChoice::kOk},
      {BoxKind::kOk, 'y', std::nullopt},
      // clang-format on
  };
  for (const auto& c : cases) EXPECT_EQ(box_choice_for_key(c.kind, c.key), c.choice) << int(c.key);
  // Closing a question counts as No, so a caller never takes a dismissed box for consent.
  EXPECT_EQ(box_choice_when_closed(BoxKind::kYesNo), BoxChoice::kNo);
  EXPECT_EQ(box_choice_when_closed(BoxKind::kOk), BoxChoice::kOk);
}

TEST(MessageBox, PictureShowsTheDefaultButtonAndThePressedOne) {
  CellFont font(testing::kMonospaceFontFile);
  const BoxLayout layout =
      layout_message_box("step\nPermission denied\nContinue?", BoxKind::kYesNo);
  // The last argument is the index of the button held down, and -1 means none.
  const RgbImage plain = compose_message_box(layout, font, -1);
  ASSERT_EQ(plain.width, layout.width);
  ASSERT_EQ(plain.height, layout.height);
  const BoxButton& yes = layout.buttons[0];
  const BoxButton& no = layout.buttons[1];
  // The button's leftmost column is its border, read 5 rows down to stay clear of the corner. Yes,
  // the default, has the blue border and No the grey one.
  EXPECT_EQ(plain.pixel(yes.x, yes.y + 5), (Rgb{0, 120, 215}));
  EXPECT_EQ(plain.pixel(no.x, no.y + 5), (Rgb{173, 173, 173}));
  // Four pixels in from both edges is past the border and still short of the label, so this reads
  // the button's face.
  EXPECT_EQ(plain.pixel(no.x + 4, no.y + 4), (Rgb{225, 225, 225}));
  const RgbImage pressed = compose_message_box(layout, font, 1);
  EXPECT_EQ(pressed.pixel(no.x + 4, no.y + 4), (Rgb{204, 228, 247}));
}

}  // namespace
}  // namespace dialwise
