// The message box: its layout, its picture, and the modal freeglut window.
#include "screen/error_box.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "screen/cp437.h"
#include "screen/program_icon.h"
#include "screen/x_window.h"

namespace dialwise {
namespace {

// Counted in characters. box_lines breaks longer lines, which also bounds the width of the box.
constexpr int kMaxColumns = 72;
constexpr int kPadding = 16;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 12;
constexpr int kIconGap = 14;
// Two buttons need 188 + 2 * 16 = 220 pixels, so this minimum, not the buttons, sets the width of
// a box with a short message.
constexpr int kMinWidth = 300;
// The longest pause between two passes over the events while the box waits, so a key or click is
// handled with little delay and without a busy loop.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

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

// Keys are compared exactly, so letters stand here in both cases. 27 is Escape, which gives the
// same answer as closing the window. A key without an entry for the box's kind leaves the box
// open, as the space bar does in a Yes/No box.
constexpr KeyChoice kKeyChoices[] = {
    {BoxKind::kYesNo, 'y', BoxChoice::kYes}, {BoxKind::kYesNo, 'Y', BoxChoice::kYes},
    {BoxKind::kYesNo, '\r', BoxChoice::kYes}, {BoxKind::kYesNo, 'n', BoxChoice::kNo},
    {BoxKind::kYesNo, 'N', BoxChoice::kNo},  {BoxKind::kYesNo, 27, BoxChoice::kNo},
    {BoxKind::kOk, '\r', BoxChoice::kOk},    {BoxKind::kOk, 27, BoxChoice::kOk},
    {BoxKind::kOk, ' ', BoxChoice::kOk},     {BoxKind::kOk, 'o', BoxChoice::kOk},
    {BoxKind::kOk, 'O', BoxChoice::kOk},
};

// The four strips lie inside the rectangle, so a thicker frame takes room from the face and not
// from what surrounds it.
void frame_rect(RgbImage& image, int x, int y, int w, int h, int thickness, Rgb colour) {
  image.fill_rect(x, y, w, thickness, colour);
  image.fill_rect(x, y + h - thickness, w, thickness, colour);
  image.fill_rect(x, y, thickness, h, colour);
  image.fill_rect(x + w - thickness, y, thickness, h, colour);
}

// Expects an amount from 0 to 1. The channels are subtracted as int, so a darker colour over a
// lighter one works: 240 towards 196 at 0.25 gives 240 - 11 + 0.5 = 229.5, stored as 229.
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
          // The samples sit at 1/8, 3/8, 5/8 and 7/8 of the pixel, measured from the centre of the
          // sign.
          const double dx = x + (sx + 0.5) / 4 - radius, dy = y + (sy + 0.5) / 4 - radius;
          inside += dx * dx + dy * dy <= radius * radius;
        }
      }
      // The edge mixes with what is already in the image, so the background must be painted before
      // the sign. A pixel with 4 of its 16 samples inside gets a quarter of the sign's colour; one
      // with none stays untouched.
      if (inside > 0) image.set(x0 + x, y0 + y, blend(image.pixel(x0 + x, y0 + y), colour, inside / 16.0));
    }
  }
  // Half the sign's width, drawn a quarter in from the left, and 4 pixels less than its height,
  // drawn 2 down: the mark ends up centred.
  const CellMask& glyph = font.mask(mark, kBoxIconSize / 2, kBoxIconSize - 4);
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (glyph.at(x, y)) image.set(x0 + kBoxIconSize / 4 + x, y0 + 2 + y, kSignMark);
}

// What the box window's callbacks record; lives on run_message_box's stack.
struct BoxState {
  BoxKind kind;
  BoxLayout layout;
  // Borrowed from the caller of run_message_box, not owned.
  CellFont* font;
  GlPicture picture;
  // Index into layout.buttons of the button held down, or -1 for none.
  int pressed = -1;
  // Starts true so that the first display composes and uploads the picture.
  bool picture_stale = true;
  bool closed = false;  // freeglut has destroyed the window (its close button)
  // Setting this ends the loop in run_message_box; the callbacks never replace an answer once it
  // is there.
  std::optional<BoxChoice> choice;
};

// GLUT callbacks get no pointer of their own, so the state hangs on the window. It is null before
// run_message_box attaches it and after it detaches it, which is why each callback that uses it
// checks first.
BoxState* state_of_current_window() { return static_cast<BoxState*>(glutGetWindowData()); }

void on_box_display() {
  BoxState* state = state_of_current_window();
  if (state == nullptr) return;
  // Only a change of the pressed button needs a new picture; other redraws, such as after the
  // window was covered, reuse the uploaded one.
  if (state->picture_stale) {
    state->picture.upload(compose_message_box(state->layout, *state->font, state->pressed));
    state->picture_stale = false;
  }
  state->picture.draw(glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
  glutSwapBuffers();
}

void on_box_reshape(int width, int height) { glViewport(0, 0, width, height); }

void on_box_key(unsigned char key, int, int) {
  BoxState* state = state_of_current_window();
  if (state == nullptr || state->choice) return;
  // A key without a meaning gives an empty choice, and the box goes on waiting.
  state->choice = box_choice_for_key(state->kind, key);
}

void on_box_mouse(int button, int button_state, int x, int y) {
  BoxState* state = state_of_current_window();
  if (state == nullptr || button != GLUT_LEFT_BUTTON || state->choice) return;
  const auto& buttons = state->layout.buttons;
  if (button_state == GLUT_DOWN) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      // A press beside the buttons leaves pressed at -1, so the release that follows chooses
      // nothing.
      if (buttons[i].contains(x, y)) state->pressed = static_cast<int>(i);
    }
  } else {
    // A button acts when it is released over itself, as buttons do elsewhere.
    const int pressed = state->pressed;
    // Pressing Yes and releasing over No chooses neither, because only the button that took the
    // press is tested.
    if (pressed >= 0 && buttons[pressed].contains(x, y)) state->choice = buttons[pressed].choice;
    state->pressed = -1;
  }
  state->picture_stale = true;
  glutPostRedisplay();
}

void on_box_close() {
  BoxState* state = state_of_current_window();
  if (state == nullptr) return;
  // Tells run_message_box that the window is already going away, so that it does not release or
  // destroy it a second time.
  state->closed = true;
  if (!state->choice) state->choice = box_choice_when_closed(state->kind);
}

}  // namespace

// Gives at least one line, even for an empty message, and keeps blank lines. Text after the last
// newline is a line of its own.
std::vector<std::string> box_lines(const std::string& message) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = message.find('\n', start);
    std::string line = message.substr(start, end == std::string::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (static_cast<int>(line.size()) > kMaxColumns) {
      // The search starts at index 72, one past the last column, so a word that ends exactly at
      // the limit stays whole. With spaces at 60 and 75 in 80 characters, the first piece has 60
      // characters and 19 remain.
      size_t cut = line.rfind(' ', kMaxColumns);
      // Without a usable space the word itself is cut. A space at index 0 does not count, since it
      // would yield an empty piece.
      if (cut == std::string::npos || cut == 0) cut = kMaxColumns;
      lines.push_back(line.substr(0, cut));
      // The space at the break is dropped; a cut through a word loses nothing.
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
  // There is one gap fewer than there are buttons: 2 * (88 + 12) - 12 = 188 for Yes and No, 88 for
  // OK alone.
  const int buttons_width = static_cast<int>(labels.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
  const int text_width = static_cast<int>(columns) * kBoxCellWidth;
  layout.kind = kind;
  layout.icon_x = kPadding;
  layout.icon_y = kPadding;
  layout.text_x = kPadding + kBoxIconSize + kIconGap;
  layout.text_y = kPadding;
  layout.width = std::max({kMinWidth, layout.text_x + text_width + kPadding,
                           buttons_width + 2 * kPadding});
  // A message of few lines still leaves room for the whole sign above the buttons.
  const int text_height = std::max(kBoxIconSize, static_cast<int>(layout.lines.size()) * kBoxCellHeight);
  const int buttons_y = kPadding + text_height + kPadding;
  layout.height = buttons_y + kButtonHeight + kPadding;
  // Centres the row of buttons: in a box 300 wide, Yes starts at (300 - 188) / 2 = 56 and No at
  // 156.
  int x = (layout.width - buttons_width) / 2;
  for (const auto& [label, choice] : labels) {
    layout.buttons.push_back({label, choice, x, buttons_y, kButtonWidth, kButtonHeight});
    x += kButtonWidth + kButtonGap;
  }
  return layout;
}

std::optional<BoxChoice> box_choice_for_key(BoxKind kind, unsigned char key) {
  for (const auto& entry : kKeyChoices) {
    if (entry.kind == kind && entry.key == key) return entry.choice;
  }
  return std::nullopt;
}

BoxChoice box_choice_when_closed(BoxKind kind) {
  return kind == BoxKind::kYesNo ? BoxChoice::kNo : BoxChoice::kOk;
}

RgbImage compose_message_box(const BoxLayout& layout, CellFont& font, int pressed) {
  RgbImage image(layout.width, layout.height);
  // Must come first, since the sign's edge is blended into the pixels below it.
  image.fill_rect(0, 0, layout.width, layout.height, kBackground);
  const bool asks = layout.kind == BoxKind::kYesNo;
  draw_sign(image, font, layout.icon_x, layout.icon_y, asks ? kAskSign : kTellSign,
            asks ? '?' : '!');
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    draw_cell_text(image, font, layout.text_x,
                   layout.text_y + static_cast<int>(i) * kBoxCellHeight, kBoxCellWidth,
                   kBoxCellHeight, layout.lines[i], kText, kBackground);
  }
  for (size_t i = 0; i < layout.buttons.size(); ++i) {
    const BoxButton& button = layout.buttons[i];
    // With pressed at -1 no index matches, so all buttons get the normal face.
    const Rgb face = static_cast<int>(i) == pressed ? kButtonPressed : kButtonFace;
    image.fill_rect(button.x, button.y, button.width, button.height, face);
    // The first button is drawn as the default one. This agrees with kKeyChoices, where Enter
    // picks Yes or OK, so the order of the labels matters.
    if (i == 0) {
      frame_rect(image, button.x, button.y, button.width, button.height, 2, kDefaultBorder);
    } else {
      frame_rect(image, button.x, button.y, button.width, button.height, 1, kButtonBorder);
    }
    const int label_width = static_cast<int>(button.label.size()) * kBoxCellWidth;
    draw_cell_text(image, font, button.x + (button.width - label_width) / 2,
                   button.y + (button.height - kBoxCellHeight) / 2, kBoxCellWidth,
                   kBoxCellHeight, button.label, kText, face);
  }
  return image;
}

// Blocks until the box is answered, running its own event loop meanwhile. The window's data points
// at the local state, so the pointer must be detached before this returns.
BoxChoice run_message_box(const std::string& title, const std::string& message, BoxKind kind,
                          CellFont& font, unsigned long owner) {
  BoxState state{kind, layout_message_box(message, kind), &font, {}, -1, true, false, {}};
  const int desktop_width = glutGet(GLUT_SCREEN_WIDTH);
  const int desktop_height = glutGet(GLUT_SCREEN_HEIGHT);
  // A box larger than the desktop starts at the edge instead of at a negative position.
  glutInitWindowPosition(std::max(0, (desktop_width - state.layout.width) / 2),
                         std::max(0, (desktop_height - state.layout.height) / 2));
  glutInitWindowSize(state.layout.width, state.layout.height);
  const int window = glutCreateWindow(title.c_str());
  // Has to happen before events are handled, because the callbacks find their state through it.
  // The calls below apply to the current window, which glutCreateWindow has just made this one.
  glutSetWindowData(&state);
  glutDisplayFunc(on_box_display);
  glutReshapeFunc(on_box_reshape);
  glutKeyboardFunc(on_box_key);
  glutMouseFunc(on_box_mouse);
  glutCloseFunc(on_box_close);

  x_window::XDisplay* display = x_window::current_display();
  const x_window::XWindow xwindow = x_window::current_window();
  // Replaces the title given at creation, whose bytes are CP437, with its UTF-8 form.
  x_window::set_utf8_title(display, xwindow, cp437_to_utf8(title));
  x_window::set_process_id(display, xwindow);
  x_window::set_icon(display, xwindow, kProgramIcon, kProgramIconWords);
  x_window::set_dialog_hints(display, xwindow, owner, state.layout.width, state.layout.height);

  while (!state.choice) {
    glutMainLoopEvent();
    // Tested again so that an answer from this pass is not held up by a last pause.
    if (!state.choice) std::this_thread::sleep_for(kPollInterval);
  }

  // The picture is released while the box's window is current, then the state is detached so that
  // a close callback during destruction finds nothing to change. A window closed by the user is
  // already destroyed, so all of this is skipped.
  if (!state.closed) {
    glutSetWindow(window);
    state.picture.release();
    glutSetWindowData(nullptr);
    glutDestroyWindow(window);
  }
  glutMainLoopEvent();  // freeglut destroys windows while it handles events
  x_window::flush(display);
  return *state.choice;
}

}  // namespace dialwise
