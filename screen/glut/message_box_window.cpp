// The message box as a modal freeglut window of its own.
#include "screen/glut/message_box_window.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "core/base/cp437.h"
#include "platform/services.h"
#include "screen/glut/gl_picture.h"
#include "screen/glut/program_icon.h"
#include "screen/glut/x_window.h"

namespace dialwise {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);

// What the box window's callbacks record; lives on run_message_box's stack.
struct BoxState {
  BoxKind kind;
  BoxLayout layout;
  CellFont* font;
  GlPicture picture;
  int pressed = -1;
  bool picture_stale = true;
  bool closed = false;  // freeglut has destroyed the window (its close button)
  std::optional<BoxChoice> choice;
};

BoxState* state_of_current_window() { return static_cast<BoxState*>(glutGetWindowData()); }

void on_box_display() {
  BoxState* state = state_of_current_window();
  if (state == nullptr) return;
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
  state->choice = box_choice_for_key(state->kind, key);
}

void on_box_mouse(int button, int button_state, int x, int y) {
  BoxState* state = state_of_current_window();
  if (state == nullptr || button != GLUT_LEFT_BUTTON || state->choice) return;
  const auto& buttons = state->layout.buttons;
  if (button_state == GLUT_DOWN) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i].contains(x, y)) state->pressed = static_cast<int>(i);
    }
  } else {
    // A button acts when it is released over itself, as buttons do elsewhere.
    const int pressed = state->pressed;
    if (pressed >= 0 && buttons[pressed].contains(x, y)) state->choice = buttons[pressed].choice;
    state->pressed = -1;
  }
  state->picture_stale = true;
  glutPostRedisplay();
}

void on_box_close() {
  BoxState* state = state_of_current_window();
  if (state == nullptr) return;
  state->closed = true;
  if (!state->choice) state->choice = box_choice_when_closed(state->kind);
}

}  // namespace

BoxChoice run_message_box(const std::string& title, const std::string& message, BoxKind kind,
                          CellFont& font, unsigned long owner) {
  BoxState state{kind, layout_message_box(message, kind), &font, {}, -1, true, false, {}};
  const int desktop_width = glutGet(GLUT_SCREEN_WIDTH);
  const int desktop_height = glutGet(GLUT_SCREEN_HEIGHT);
  glutInitWindowPosition(std::max(0, (desktop_width - state.layout.width) / 2),
                         std::max(0, (desktop_height - state.layout.height) / 2));
  glutInitWindowSize(state.layout.width, state.layout.height);
  const int window = glutCreateWindow(title.c_str());
  glutSetWindowData(&state);
  glutDisplayFunc(on_box_display);
  glutReshapeFunc(on_box_reshape);
  glutKeyboardFunc(on_box_key);
  glutMouseFunc(on_box_mouse);
  glutCloseFunc(on_box_close);

  x_window::XDisplay* display = x_window::current_display();
  const x_window::XWindow xwindow = x_window::current_window();
  x_window::set_utf8_title(display, xwindow, cp437_to_utf8(title));
  x_window::set_process_id(display, xwindow);
  x_window::set_icon(display, xwindow, kProgramIcon, kProgramIconWords);
  x_window::set_dialog_hints(display, xwindow, owner, state.layout.width, state.layout.height);

  while (!state.choice) {
    glutMainLoopEvent();
    // Asked from outside to end (Ctrl+C, SIGTERM, SIGHUP): the box is answered as its
    // close button would answer it, and a No ends the program through its normal end.
    if (!state.choice && platform::end_requested()) state.choice = box_choice_when_closed(kind);
    if (!state.choice) std::this_thread::sleep_for(kPollInterval);
  }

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
